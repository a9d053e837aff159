/*
 * Two ports are equal when SameKind accepts other and both dotted address texts match.
 */
#include "comm/transport/port.h"

bool Port::IsEqual(const Obj* other) const {
    const Port* port = SameKind<Port>(this, other);
    return port && address_.IsSame(port->address_) == 1;
}
