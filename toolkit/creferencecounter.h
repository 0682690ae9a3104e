// CReferenceCounter: shared ownership by counting; the last forget deletes the object.
// Threads: [ui] throughout.
#pragma once

#include <cstdint>

namespace VSTGUI {

class CReferenceCounter {
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter &) = delete;
    CReferenceCounter &operator=(const CReferenceCounter &) = delete;

    // [ui] A new holder keeps a reference.
    virtual void remember() { ++nbReference; }
    // [ui] A holder lets go; the object deletes itself when no holder is left.
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    int32_t getNbReference() const { return nbReference; }

private:
    int32_t nbReference = 1;
};

} // namespace VSTGUI
