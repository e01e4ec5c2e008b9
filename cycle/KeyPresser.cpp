#include "KeyPresser.h"

namespace keyloom {

void KeyPresser::PressKey(uint8_t code)
{
    if (awaitingAnswer_) {
        if (!target_.Answers())
            return;
        awaitingAnswer_ = false;
    }
    if (target_.SendKey(true, code) && target_.SendKey(false, code))
        return;
    target_.PostKeyUp(code);
    awaitingAnswer_ = true;
}

}  // namespace keyloom
