// Faults the parameter table must refuse at compile time. Compiled by CTest once as it is (it
// must compile) and once with each fault switched on (it must not).
#include "core/parameter_table.h"

// A new gain row, as a parameter is added: its field and setter are those of a gain.
constexpr param_descriptor kTrim =
    gainParameter({kInputGain, "Trim", -12.0, 12.0, 0.0, gain_anchor::bottom,
                   &tube_state::inputGainDb, &tube_engine::setInputGain, 0, "trim"});

#if defined(FAULT_FIELD_OF_ANOTHER_KIND)
// A gain row that names a switch's field.
constexpr param_descriptor kWrongField =
    gainParameter({kDrive, "Drive", 0.0, 12.0, 0.0, gain_anchor::bottom, &tube_state::voicing,
                   &tube_engine::setDrive, 1, "drive"});
#endif

#if defined(FAULT_SETTER_OF_ANOTHER_KIND)
// A switch row that names a gain's engine setter.
constexpr param_descriptor kWrongSetter =
    switchParameter({kVoicing, "Voicing", true, "V", "C", false, &tube_state::voicing,
                     &tube_engine::setDrive, 3, "voicing"});
#endif

// Code that handles each kind of parameter, as the model and the adapters do.
int handled(param_kind kind)
{
    switch (kind) {
    case param_kind::gain_db:
        return 1;
    case param_kind::switch_:
        return 2;
#if !defined(FAULT_KIND_LEFT_OUT)
    case param_kind::indicator:
        return 3;
#endif
    case param_kind::choice:
        return 4;
    }
    return 0;
}

int main()
{
    return handled(kTrim.kind) == 1 ? 0 : 1;
}
