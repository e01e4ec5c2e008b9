#include "PlayerSteps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "OtherProgramInput.h"
#include "ProgramDialogs.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {

// Found by looking rather than by the layout table, whose code would link the
// window's drawing into the driver.
HWND ControlOf(HWND form, ui::ControlId id)
{
    const HWND control = GetDlgItem(form, id);
    return control ? control : GetDlgItem(GetDlgItem(form, ui::IdGroupBox1), id);
}

ui::ControlId EnterCycle(HWND form, std::wstring_view sequence, std::wstring_view clickMs, std::wstring_view skipMs)
{
    const struct {
        ui::ControlId id;
        std::wstring_view text;
    } fields[] = {{ui::IdEdit1, sequence}, {ui::IdSpinEdit1, clickMs}, {ui::IdSpinEdit2, skipMs}};
    for (const auto& field : fields)
        if (!ReplaceText(ControlOf(form, field.id), field.text))
            return field.id;
    return ui::IdForm;
}

std::optional<size_t> RefreshList(HWND form, std::wstring_view entry)
{
    const HWND list = ControlOf(form, ui::IdListBox1);
    ClickWindow(ControlOf(form, ui::IdDaxsq));
    std::optional<size_t> index;
    PumpUntil(kReactionTimeoutMs, [&] {
        const std::vector<std::wstring> entries = ListEntries(list);
        const auto found = entry.empty() ? entries.begin() : std::ranges::find(entries, entry);
        if (found != entries.end() && SendMessageW(list, LB_GETCURSEL, 0, 0) == LB_ERR)
            index = static_cast<size_t>(found - entries.begin());
        return index.has_value();
    });
    return index;
}

bool RefreshAndPick(HWND form, std::wstring_view entry)
{
    const std::optional<size_t> index = RefreshList(form, entry);
    return index && PickListEntry(ControlOf(form, ui::IdListBox1), *index);
}

HWND OpenInfoBox(HWND form)
{
    ClickWindow(ControlOf(form, ui::IdButton1));
    HWND box = nullptr;
    PumpUntil(kReactionTimeoutMs, [&] { return (box = DialogOf(form)) != nullptr; });
    return box;
}

bool CloseBox(HWND box)
{
    ClickWindow(GetDlgItem(box, IDOK));
    return PumpUntil(kReactionTimeoutMs, [&] { return !IsWindow(box); });
}

}  // namespace keyloom::testing
