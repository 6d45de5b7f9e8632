#include "app/box_outcome.h"

#include "win32/dropped_files.h"

#include <new>
#include <system_error>

namespace app {

BoxOutcome filesOf(HDROP drop) noexcept
{
    try {
        return FilesToOpen{win32::droppedFilePaths(drop)};
    } catch (const std::system_error& error) {
        return Refusal{Refusal::Reason::FilesNotRead, 0, static_cast<DWORD>(error.code().value())};
    } catch (const std::bad_alloc&) {
        return Refusal{Refusal::Reason::FilesNotRead, 0, ERROR_NOT_ENOUGH_MEMORY};
    }
}

BoxOutcome outcomeOf(win32::Replacement replacement) noexcept
{
    switch (replacement) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case win32::Replacement::Whole:
        return TextTaken{};
    case win32::Replacement::PutBack:
        return Refusal{Refusal::Reason::NotTakenWhole};
    case win32::Replacement::Partly:
        break;
    }
    return Refusal{Refusal::Reason::TakenInPart};
}

} // namespace app
