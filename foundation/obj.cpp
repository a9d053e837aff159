/*
 * Compares containers by class number and dynamic type, then walks both cursors in step, comparing
 * element by element with IsEqual.
 */
#include "foundation/obj.h"

#include "foundation/list.h"

#include <memory>

bool Container::IsEqual(const Obj* other) const {
    const Container* that = SameKind<Container>(this, other);
    if (!that) return false;
    std::unique_ptr<ListIterator> a(SpareB());
    std::unique_ptr<ListIterator> b(that->SpareB());
    if (!a || !b) return false;
    Obj* x = a->Current();
    Obj* y = b->Current();
    while (x && y) {
        if (!x->IsEqual(y)) return false;
        x = a->NextElement();
        y = b->NextElement();
    }
    // Equal only when both end together; lengths 2 and 3 leave y set.
    return !x && !y;
}
