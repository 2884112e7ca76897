/*
 * Compares a tapped skin button's name with each entry's name, ignoring case, and runs only the
 * first match.
 */
#include "phone/screens/ButtonActions.h"

bool RunButtonAction(const CLayoutBtn& button, std::initializer_list<ButtonAction> actions)
{
    for (const ButtonAction& action : actions) {
        if (button.m_strName.CompareNoCase(action.name) == 0) {
            if (action.run)
                action.run();
            return true;
        }
    }
    return false;
}
