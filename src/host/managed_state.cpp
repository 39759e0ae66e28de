/*
 * Maps update phases to fixed names; a value outside the enum falls past the switch and reads as
 * "idle".
 */
#include "host/managed_state.h"

namespace zuv::host {

std::string_view updatePhaseName(UpdatePhase phase) {
    switch (phase) {
    case UpdatePhase::Idle:
        return "idle";
    case UpdatePhase::Available:
        return "available";
    case UpdatePhase::Downloaded:
        return "downloaded";
    case UpdatePhase::Installing:
        return "installing";
    }
    return "idle";
}

} // namespace zuv::host
