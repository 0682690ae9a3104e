// What every VST 3 object of the plug-in shares: the interfaces' declarations (Debian's
// dpf-source, ISC licence, through the include path), the slot an interface pointer points at,
// the class ID in this platform's byte order, and UTF-16 strings.
// Threads: [any] throughout: constant data and functions of their arguments.
#pragma once

#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/unit.h>
#include <travesty/view.h>

#include <cstddef>
#include <cstdint>

#include "core/plugin_info.h"

namespace vst3_tube {

// One interface of an object: the host holds a pointer to this slot, whose first member is the
// interface's table of functions; the object it belongs to follows.
template <typename Owner> struct interface_slot {
    const void *functions;
    Owner *owner;
};

// The owner of the slot an interface pointer points at.
template <typename Owner> Owner *ownerOf(void *self)
{
    return static_cast<interface_slot<Owner> *>(self)->owner;
}

// The class ID as this platform stores an ID: the text form's bytes in order, except on Windows,
// where the first three groups are little-endian words (COM's layout, as the V3_ID macro makes).
inline void classId(v3_tuid out)
{
    uint8_t text[16];
    for (int32_t i = 0; i < 16; ++i)
        text[i] = static_cast<uint8_t>(plugin_info::vst3ClassIdByte(i));
#if V3_COM_COMPAT
    const int32_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int32_t order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    for (int32_t i = 0; i < 16; ++i)
        out[i] = text[order[i]];
}

inline bool sameId(const v3_tuid a, const v3_tuid b)
{
    return a && b && v3_tuid_match(a, b);
}

// An ASCII text into a UTF-16 field of `size` units, cut to fit and terminated.
inline void copyText(int16_t *out, size_t size, const char *text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = static_cast<int16_t>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// A UTF-16 text into `size` bytes, characters beyond ASCII as '?', cut to fit and terminated.
inline void copyText(char *out, size_t size, const int16_t *text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) {
        const uint16_t c = static_cast<uint16_t>(text[i]);
        out[i] = c < 128 ? static_cast<char>(c) : '?';
    }
    out[i] = '\0';
}

} // namespace vst3_tube
