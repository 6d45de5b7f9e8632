/*
 * Turns the reason why a box did not take a file, a paste or a drop into the text that the user
 * reads. Failures of reading a file come in through fileRefusal, the other reasons through
 * refusalText, and both build on the same few helpers. Where the box keeps its text, the helper
 * unchanged adds that as the last paragraph, and for a log over the limit tooLong puts advice
 * before it. These texts are composed on the heap, so refusalTextWithoutHeap holds a shorter
 * answer for when that fails.
 */
#include "app/log_refusal.h"

#include "app/log_limit.h"
#include "messages/messages.h"
#include "upload/zelk_library.h"
#include "win32/locale_number.h"

namespace app {
namespace {

// The box defaults to the log box, whose wording the refusals of files and drops use. A refusal
// that can be about another box has to pass it on.
std::wstring unchanged(const std::wstring& refusal, RefusedBox box = RefusedBox::Log)
{
    return refusal + L"\n\n" + messages::text(box == RefusedBox::Log ? IDS_LOG_UNCHANGED : IDS_BOX_UNCHANGED);
}

// Where a log over the most that the box takes can go instead.
std::wstring tooLong(const std::wstring& refusal)
{
#if defined(_WIN64)
    const std::wstring advice = messages::text(IDS_LOG_LIMIT_ADVICE_64_BIT);
#else
    const std::wstring advice = messages::text(IDS_LOG_LIMIT_ADVICE_32_BIT, {upload::kZelkLibraryFileName});
#endif
    // The paragraphs come out as refusal, advice, then the log box's unchanged text. No box is
    // passed, so only refusals of the log box may come through here.
    return unchanged(refusal + L"\n\n" + advice);
}

// The limit of this build, 100,000,000 or 30,000,000, goes through the same localeNumber as the
// count shown beside it, so the two can be compared at a glance.
std::wstring mostCharacters()
{
    return win32::localeNumber(kMostBoxCharacters);
}

} // namespace

std::wstring fileRefusal(const win32::TextFileError& error, const std::wstring& path)
{
    using Reason = win32::TextFileError::Reason;
    switch (error.reason()) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case Reason::Folder:
        return unchanged(messages::text(IDS_DROPPED_FOLDER, {path}));
    case Reason::Unreadable:
        return unchanged(messages::text(IDS_LOG_NOT_READ, {path}) + L"\n\n" + messages::systemError(error.error(), path));
    case Reason::NotText:
        return unchanged(messages::text(IDS_LOG_NOT_TEXT, {path}));
    case Reason::Empty:
        return unchanged(messages::text(IDS_LOG_EMPTY, {path}));
    case Reason::TooManyCharacters:
        return tooLong(messages::text(IDS_LOG_TOO_LONG, {path, win32::localeNumber(error.count()), mostCharacters()}));
    case Reason::TooManyBytes:
        return tooLong(messages::text(IDS_LOG_TOO_BIG, {path, win32::localeNumber(error.count()), mostCharacters()}));
    // Leaves the switch for the return below it, which then also ends the function for the
    // compiler.
    case Reason::NoMemory:
        break;
    }
    // This text is composed on the heap too, so it can throw std::bad_alloc in its turn.
    return unchanged(messages::text(IDS_NO_MEMORY_FOR_LOG));
}

std::wstring notOneFileRefusal()
{
    return unchanged(messages::text(IDS_DROP_ONE_LOG));
}

std::wstring notTakenWholeRefusal(RefusedBox box, bool putBack)
{
    // The box holds part of the new text here, so the sentence that its text is unchanged would be
    // untrue and is left out. The message is the same for either box.
    if (!putBack) {
        return messages::text(IDS_TEXT_TAKEN_IN_PART);
    }
    return unchanged(messages::text(IDS_TEXT_NOT_TAKEN_WHOLE), box);
}

namespace {

std::wstring textTooLongRefusal(RefusedBox box, std::size_t characters)
{
    const std::wstring refusal = messages::text(box == RefusedBox::Log ? IDS_LOG_TEXT_TOO_LONG : IDS_BOX_TEXT_TOO_LONG,
                                                {win32::localeNumber(characters), mostCharacters()});
    // Only the log box gets the advice on where a long log can go; another box gets the two
    // numbers and that its text is unchanged.
    return box == RefusedBox::Log ? tooLong(refusal) : unchanged(refusal, box);
}

std::wstring filesNotReadRefusal(DWORD error)
{
    // Lack of memory has a message of its own, without the system's words for the error.
    if (error == ERROR_NOT_ENOUGH_MEMORY) {
        return unchanged(messages::text(IDS_NO_MEMORY_FOR_DROPPED_FILES));
    }
    return unchanged(messages::text(IDS_DROPPED_FILES_NOT_READ) + L"\n\n" + messages::systemText(error));
}

std::wstring emptyTextRefusal()
{
    return unchanged(messages::text(IDS_DROPPED_TEXT_EMPTY));
}

// files chooses the first sentence alone. The error may be an HRESULT cast to DWORD, such as the
// DV_E_TYMED of a drop whose medium was of the wrong kind.
std::wstring dropNotReadRefusal(bool files, DWORD error)
{
    return unchanged(messages::text(files ? IDS_DROPPED_FILES_NOT_READ : IDS_DROPPED_TEXT_NOT_READ) + L"\n\n" +
                     messages::systemError(error));
}

} // namespace

std::wstring refusalText(RefusedBox box, const Refusal& refusal)
{
    using Reason = Refusal::Reason;
    switch (refusal.reason) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case Reason::ClipboardBusy:
        return unchanged(messages::text(IDS_CLIPBOARD_BUSY), box);
    case Reason::TooLong:
        return textTooLongRefusal(box, refusal.characters);
    case Reason::NotHandedOver:
        // A text that no box of this build could take is most likely a log; another box's paste
        // has no log's limit to speak of.
        if (box == RefusedBox::Log) {
            // Only the limit is named, with no length of the text beside it.
            return tooLong(messages::text(IDS_PASTED_TEXT_NOT_TAKEN, {mostCharacters()}));
        }
        return unchanged(messages::text(IDS_NO_MEMORY_FOR_PASTE), box);
    case Reason::Unavailable:
        return unchanged(messages::text(IDS_PASTED_TEXT_UNAVAILABLE) + L"\n\n" + messages::systemError(refusal.error),
                         box);
    // Both reasons share one call: NotTakenWhole makes putBack true, the text of before being
    // back, and TakenInPart makes it false.
    case Reason::NotTakenWhole:
    case Reason::TakenInPart:
        return notTakenWholeRefusal(box, refusal.reason == Reason::NotTakenWhole);
    case Reason::FilesNotRead:
        return filesNotReadRefusal(refusal.error);
    case Reason::EmptyText:
        return emptyTextRefusal();
    case Reason::DropNotRead:
        return dropNotReadRefusal(refusal.files, refusal.error);
    // Both take their words from the function that needs no heap, so the wording is chosen in one
    // place.
    case Reason::NoMemory:
    case Reason::NoMemoryForDrop:
        break;
    }
    // The pointer becomes a std::wstring here, which may allocate. A caller without memory has to
    // call refusalTextWithoutHeap itself.
    return refusalTextWithoutHeap(box, refusal);
}

// Every reason gets an answer, because composing the text of any of them can run out of memory. A
// paste into the log box that was TooLong, for example, falls through to IDS_NO_MEMORY_FOR_LOG.
const wchar_t* refusalTextWithoutHeap(RefusedBox box, const Refusal& refusal) noexcept
{
    using Reason = Refusal::Reason;
    if (refusal.reason == Reason::FilesNotRead) {
        return messages::textWithoutHeap(IDS_NO_MEMORY_FOR_DROPPED_FILES);
    }
    if (refusal.reason == Reason::EmptyText || refusal.reason == Reason::DropNotRead ||
        refusal.reason == Reason::NoMemoryForDrop) {
        return messages::textWithoutHeap(IDS_NO_MEMORY_FOR_DROP);
    }
    // Each box's own words: the log box's open a log, the others' take a text.
    return box == RefusedBox::Log ? messages::textWithoutHeap(IDS_NO_MEMORY_FOR_LOG)
                                  : messages::textWithoutHeap({{IDS_NO_MEMORY_FOR_PASTE}, {IDS_BOX_UNCHANGED}});
}

} // namespace app
