#include "upload/send_command.h"

#include "messages/messages.h"
#include "upload/code_page_loss.h"
#include "upload/library_arguments.h"
#include "upload/send_failure.h"
#include "upload/zelk_library.h"
#include "win32/locale_number.h"
#include "win32/wait_cursor.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <iterator>
#include <new>
#include <vector>

namespace upload {
namespace {

// What the user is told of a reply that the library wrote past its buffer.
std::wstring overrunNote(std::size_t bytesPast)
{
    return messages::text(IDS_REPLY_OVERRUN, {kZelkLibraryFileName, win32::localeNumber(bytesPast),
                                              win32::localeNumber(kReplyLength + 1), win32::localeNumber(kReplyLength)});
}

// The system's ANSI code page, by its number and the system's name for it.
std::wstring codePageName()
{
    CPINFOEXW info{};
    return codePageLabel(GetACP(), GetCPInfoExW(CP_ACP, 0, &info) ? info.CodePageName : L"");
}

std::wstring hexCode(const std::wstring& character)
{
    // The code point, from a surrogate pair where there is one.
    const auto codePoint = character.size() == 2
                               ? 0x10000 + ((static_cast<unsigned>(character[0]) - 0xD800) << 10) +
                                     (static_cast<unsigned>(character[1]) - 0xDC00)
                               : static_cast<unsigned>(character[0]);
    wchar_t code[16]{};
    // "U+" and at most six digits always fit.
    static_cast<void>(swprintf(code, std::size(code), L"U+%04X", codePoint));
    return code;
}

// What the user is told of a text that the code page changed on its way: never, of the password,
// any of its characters, as typed or as sent.
std::wstring codePageNote(const BoxLoss& changed, const std::wstring& codePage)
{
    const std::wstring count = win32::localeNumber(changed.loss->changedCharacters);
    std::wstring examples;
    if (changed.box != Box::Password) {
        for (const ChangedCharacter& character : changed.loss->examples) {
            examples += (examples.empty() ? L"" : L"; ") +
                        messages::text(IDS_CHANGED_CHARACTER, {character.typed, hexCode(character.typed), character.sent});
        }
    }
    return messages::text(
        messageFor(changed.box, {IDS_CODE_PAGE_NOTE_LOG, IDS_CODE_PAGE_NOTE_CALLSIGN, IDS_CODE_PAGE_NOTE_PASSWORD}),
        {codePage, count, examples});
}

// The reply with a note of each thing that went wrong on the way, the reply up to its first NUL
// then; the reply alone where nothing did.
std::wstring replyWithNotes(const ReplyText& reply, ZelkLibrary& library, const LibraryArguments& arguments)
{
    std::vector<std::wstring> notes;
    if (const std::size_t bytesPast = library.replyBuffer().takeBytesWrittenPast(); bytesPast != 0) {
        notes.push_back(overrunNote(bytesPast));
    }
    std::wstring codePage;
    for (const BoxLoss& changed : arguments.codePageLosses()) {
        if (changed.loss) {
            if (codePage.empty()) {
                codePage = codePageName();
            }
            notes.push_back(codePageNote(changed, codePage));
        }
    }
    std::wstring shown = reply.shown();
    for (const std::wstring& note : notes) {
        shown += L"\n\n" + note;
    }
    return shown;
}

std::wstring describe(const SendFailure& failure)
{
    std::wstring text = failure.summary() + L"\n\n" + messages::systemError(failure.error(), failure.subject());
    if (!failure.advice().empty()) {
        text += L"\n\n" + failure.advice();
    }
    return text + L"\n\n" + messages::text(IDS_TEXTS_KEPT);
}

// Needs no heap, for it is what the user sees when memory has run out before the library's call.
void showOutOfMemory(UploadForm& form) noexcept
{
    form.showMessage(messages::textWithoutHeap({{IDS_NO_MEMORY_FOR_TEXTS, {L"8"}}, {IDS_NOTHING_SENT_CLOSE_PROGRAMS}}),
                     MessageKind::Failure);
}

// What the library replied, once it has been called. From here on the log may have gone: where
// the reply cannot be read, the user hears so, and to look before sending again; where memory runs
// out, the reply is shown alone. Never that nothing was sent, or that the user can send again.
void showReply(UploadForm& form, ZelkLibrary& library, const LibraryArguments& arguments) noexcept
{
    ReplyText reply;
    try {
        reply = arguments.reply();
    } catch (const std::exception&) {
        // The conversion's SendFailure, or no memory to make one: said without the heap.
        form.showMessage(messages::textWithoutHeap({{IDS_REPLY_NOT_CONVERTED}, {IDS_CHECK_ACCOUNT}}),
                         MessageKind::Failure);
        return;
    }
    try {
        form.showMessage(replyWithNotes(reply, library, arguments).c_str(), MessageKind::Reply);
    } catch (const std::bad_alloc&) {
        form.showMessage(reply.shown(), MessageKind::Reply);
    }
}

} // namespace

UINT messageFor(Box box, const BoxMessages& ids) noexcept
{
    switch (box) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case Box::Adif:
        return ids.log;
    case Box::Callsign:
        return ids.callsign;
    case Box::Password:
        break;
    }
    return ids.password;
}

void sendToZelk(UploadForm& form, ZelkLibrary& library) noexcept
{
    try {
        try {
            LibraryArguments arguments(form, library.replyBuffer());
            {
                // Loading the library and its call hold the window's thread.
                const win32::WaitCursor waitCursor;
                arguments.passTo(library.entry());
            }
            showReply(form, library, arguments);
        } catch (const SendFailure& failure) {
            form.showMessage(describe(failure).c_str(), MessageKind::Failure);
        }
    } catch (const std::bad_alloc&) {
        showOutOfMemory(form);
    }
}

} // namespace upload
