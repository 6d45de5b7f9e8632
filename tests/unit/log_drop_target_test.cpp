// Form1's drop target, with data offered as a file manager, a browser or an editor offers it: what
// it answers while the drag is over the window, and what it hands on at the drop, once.

#include "app/log_drop_target.h"
#include "app/log_limit.h"
#include "tests/support/file_drop.h"
#include "tests/support/offered_data.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace {

using zelk_test::globalTextOf;
using zelk_test::OfferedData;

using app::Refusal;
using Reason = Refusal::Reason;

struct Receiver final : app::DroppedLogReceiver {
    void finishDrop(app::BoxOutcome outcome) noexcept override
    {
        if (const auto* opened = std::get_if<app::FilesToOpen>(&outcome)) {
            files.push_back(opened->paths);
        } else if (const auto* taken = std::get_if<app::TextToTake>(&outcome)) {
            texts.push_back(taken->text);
        } else if (const auto* refused = std::get_if<Refusal>(&outcome)) {
            refusals.push_back(*refused);
        } else {
            others.push_back(outcome.index());
        }
    }
    std::vector<std::vector<std::wstring>> files;
    std::vector<std::wstring> texts;
    std::vector<Refusal> refusals;
    // Outcomes that a drop never ends in.
    std::vector<std::size_t> others;
};

const std::vector<std::wstring> kPaths = {L"C:\\logs\\station log.adi"};
const std::wstring kLog = L"<CALL:5>Q7\u00C4RB <EOR>\r\n<CALL:4>Q1AB <EOR>";

void offerFiles(OfferedData& data)
{
    data.offer(CF_HDROP, [] { return zelk_test::fileDropOf(kPaths); });
}
void offerText(OfferedData& data)
{
    data.offer(CF_UNICODETEXT, [] { return globalTextOf(kLog); });
}
void offerAnsiText(OfferedData& data)
{
    data.offer(CF_TEXT, [] { return globalTextOf(std::string("<CALL:4>Q1AB <EOR>")); });
}
void offerPicture(OfferedData& data)
{
    data.offer(CF_DIB, [] { return GlobalAlloc(GHND, 64); });
}

constexpr DWORD kEvery = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
// The most characters that the target under test takes: kLog's.
const std::size_t kMostCharacters = kLog.size();

class LogDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = CreateWindowW(L"STATIC", L"Form1", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(window_, nullptr);
        target_ = new app::LogDropTarget(window_, receiver_, kMostCharacters, ReleaseStgMedium);
    }
    void TearDown() override
    {
        target_->Release();
        DestroyWindow(window_);
    }

    // The effects that the source allows come with each call.
    DWORD enter(OfferedData& data, DWORD allowed = kEvery)
    {
        DWORD effect = allowed;
        EXPECT_EQ(target_->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect), S_OK);
        DWORD over = allowed;
        EXPECT_EQ(target_->DragOver(MK_LBUTTON, {12, 12}, &over), S_OK);
        EXPECT_EQ(over, effect) << "over the window as on entering it";
        return effect;
    }

    DWORD drop(OfferedData& data, DWORD allowed = kEvery)
    {
        enter(data, allowed);
        DWORD effect = allowed;
        EXPECT_EQ(target_->Drop(&data, 0, {12, 12}, &effect), S_OK);
        return effect;
    }

    HWND window_ = nullptr;
    Receiver receiver_;
    app::LogDropTarget* target_ = nullptr;
};

struct OfferCase {
    const char* name;
    std::vector<void (*)(OfferedData&)> offers;
    // What the drag's source allows.
    DWORD allowed;
    DWORD effect;
};

void PrintTo(const OfferCase& offerCase, std::ostream* out)
{
    *out << offerCase.name;
}

class LogDropOfferTest : public LogDropTargetTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(LogDropOfferTest, AnswersCopyForFilesAndTextWhereTheSourceAllowsItAndNothingElse)
{
    OfferedData data;
    for (const auto offer : GetParam().offers) {
        offer(data);
    }
    EXPECT_EQ(enter(data, GetParam().allowed), GetParam().effect);
    target_->DragLeave();
    EXPECT_EQ(data.dataTaken, 0) << "nothing is taken before the drop";
    EXPECT_EQ(drop(data, GetParam().allowed), GetParam().effect);
    EXPECT_EQ(data.dataTaken, GetParam().effect == DROPEFFECT_NONE ? 0 : 1) << "taken only where the drop copies";

    EnableWindow(window_, FALSE);
    EXPECT_EQ(enter(data, GetParam().allowed), static_cast<DWORD>(DROPEFFECT_NONE))
        << "nothing while a message box or a press is open";
    target_->DragLeave();
}

INSTANTIATE_TEST_SUITE_P(Offers, LogDropOfferTest,
                         ::testing::Values(OfferCase{"Files", {offerFiles}, kEvery, DROPEFFECT_COPY},
                                           OfferCase{"FilesToCopyOnly", {offerFiles}, DROPEFFECT_COPY, DROPEFFECT_COPY},
                                           OfferCase{"FilesToMoveOnly", {offerFiles}, DROPEFFECT_MOVE, DROPEFFECT_NONE},
                                           OfferCase{"FilesToLinkOrMove", {offerFiles},
                                                     DROPEFFECT_LINK | DROPEFFECT_MOVE, DROPEFFECT_NONE},
                                           OfferCase{"Text", {offerText}, kEvery, DROPEFFECT_COPY},
                                           OfferCase{"TextToMoveOnly", {offerText}, DROPEFFECT_MOVE, DROPEFFECT_NONE},
                                           OfferCase{"AnsiText", {offerAnsiText}, kEvery, DROPEFFECT_COPY},
                                           OfferCase{"Picture", {offerPicture}, kEvery, DROPEFFECT_NONE},
                                           OfferCase{"Nothing", {}, kEvery, DROPEFFECT_NONE}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LogDropTargetTest, DroppedFilesAreHandedOnOnce)
{
    OfferedData data;
    offerFiles(data);
    EXPECT_EQ(drop(data), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(receiver_.files, std::vector<std::vector<std::wstring>>{kPaths});
    EXPECT_TRUE(receiver_.texts.empty());
    EXPECT_EQ(data.dataTaken, 1);
}

TEST_F(LogDropTargetTest, DataWithFilesAndTextCountsAsFiles)
{
    OfferedData data;
    offerText(data);
    offerFiles(data);
    drop(data);
    EXPECT_EQ(receiver_.files.size(), 1U);
    EXPECT_TRUE(receiver_.texts.empty());
}

TEST_F(LogDropTargetTest, ADroppedTextIsHandedOnWholeLineBreaksIncluded)
{
    OfferedData data;
    offerText(data);
    offerAnsiText(data);
    drop(data);
    EXPECT_EQ(receiver_.texts, std::vector<std::wstring>{kLog});

    OfferedData ansi;
    offerAnsiText(ansi);
    drop(ansi);
    ASSERT_EQ(receiver_.texts.size(), 2U);
    EXPECT_EQ(receiver_.texts[1], L"<CALL:4>Q1AB <EOR>");
}

TEST_F(LogDropTargetTest, ADropOnADisabledWindowTakesNothing)
{
    OfferedData data;
    offerFiles(data);
    enter(data);
    EnableWindow(window_, FALSE);
    DWORD effect = DROPEFFECT_COPY;
    target_->Drop(&data, 0, {12, 12}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(receiver_.files.empty());
    EXPECT_EQ(data.dataTaken, 0);
}

// A dragged text that the log box would not take, or data that the source does not hand over:
// the source hears that nothing was taken, the receiver gets nothing to open, and the user is
// to be told why (the words are log_refusal's).
struct RefusedDropCase {
    const char* name;
    void (*offer)(OfferedData&);
    // S_OK where the source hands the data over.
    HRESULT getDataError;
    Reason reason;
    // Of the files, not the text.
    bool files = false;
    // The error that the refusal tells, where the case gives one.
    std::optional<DWORD> error;
    std::size_t characters = 0;
};

void PrintTo(const RefusedDropCase& refused, std::ostream* out)
{
    *out << refused.name;
}

class LogDropRefusedTest : public LogDropTargetTest, public ::testing::WithParamInterface<RefusedDropCase> {};

TEST_P(LogDropRefusedTest, NothingIsTakenAndTheUserIsToBeToldWhy)
{
    const RefusedDropCase& refused = GetParam();
    OfferedData data;
    refused.offer(data);
    data.failGetData(refused.getDataError);
    EXPECT_EQ(drop(data), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(receiver_.files.empty());
    EXPECT_TRUE(receiver_.texts.empty());
    EXPECT_TRUE(receiver_.others.empty());
    ASSERT_EQ(receiver_.refusals.size(), 1U);
    const Refusal& refusal = receiver_.refusals[0];
    EXPECT_EQ(refusal.reason, refused.reason);
    EXPECT_EQ(refusal.files, refused.files);
    EXPECT_EQ(refusal.characters, refused.characters);
    if (refused.error) {
        EXPECT_EQ(refusal.error, *refused.error);
    } else if (refused.reason == Reason::DropNotRead) {
        EXPECT_NE(refusal.error, static_cast<DWORD>(ERROR_SUCCESS)) << "the system's reason is missing";
    }
}

const std::wstring kTooLong = kLog + L"X";

INSTANTIATE_TEST_SUITE_P(
    Refusals, LogDropRefusedTest,
    ::testing::Values(
        RefusedDropCase{"EmptyText", [](OfferedData& data) { data.offer(CF_UNICODETEXT, [] { return globalTextOf(std::wstring()); }); },
                        S_OK, Reason::EmptyText, false, std::nullopt, 0},
        RefusedDropCase{"EmptyAnsiText", [](OfferedData& data) { data.offer(CF_TEXT, [] { return globalTextOf(std::string()); }); },
                        S_OK, Reason::EmptyText, false, std::nullopt, 0},
        RefusedDropCase{"TextOneCharacterTooLong",
                        [](OfferedData& data) { data.offer(CF_UNICODETEXT, [] { return globalTextOf(kTooLong); }); }, S_OK,
                        Reason::TooLong, false, std::nullopt, kTooLong.size()},
        RefusedDropCase{"AnsiTextOneCharacterTooLong",
                        [](OfferedData& data) {
                            data.offer(CF_TEXT, [] { return globalTextOf(std::string(kTooLong.size(), 'A')); });
                        },
                        S_OK, Reason::TooLong, false, std::nullopt, kTooLong.size()},
        RefusedDropCase{"TextNotHandedOver", offerText, E_OUTOFMEMORY, Reason::DropNotRead, false,
                        static_cast<DWORD>(E_OUTOFMEMORY), 0},
        // A block that the system has discarded: it cannot be read.
        RefusedDropCase{"TextInADiscardedBlock",
                        [](OfferedData& data) { data.offer(CF_UNICODETEXT, [] { return GlobalAlloc(GMEM_MOVEABLE, 0); }); },
                        S_OK, Reason::DropNotRead, false, std::nullopt, 0},
        // A list of files that names none, which the system cannot read as a drop.
        RefusedDropCase{"FilesThatNameNone",
                        [](OfferedData& data) { data.offer(CF_HDROP, [] { return zelk_test::fileDropOf({}); }); }, S_OK,
                        Reason::DropNotRead, true, std::nullopt, 0},
        RefusedDropCase{"FilesNotHandedOver", offerFiles, STG_E_MEDIUMFULL, Reason::DropNotRead, true,
                        static_cast<DWORD>(STG_E_MEDIUMFULL), 0},
        // DV_E_TYMED: the medium is not the one that was asked for.
        RefusedDropCase{"TextHandedOverInAnotherMedium",
                        [](OfferedData& data) {
                            offerText(data);
                            data.handOverIn(TYMED_NULL);
                        },
                        S_OK, Reason::DropNotRead, false, static_cast<DWORD>(DV_E_TYMED), 0}),
    [](const auto& test) { return std::string(test.param.name); });

// As COM's rules ask, which OLE relies on: the target is an IDropTarget and an IUnknown, the same
// object, kept alive by what it hands out; it is nothing else.
TEST_F(LogDropTargetTest, AnswersForItsOwnInterfacesOnlyAndKeepsItselfAliveForThem)
{
    for (const IID& id : {IID_IUnknown, IID_IDropTarget}) {
        void* object = nullptr;
        ASSERT_EQ(target_->QueryInterface(id, &object), S_OK);
        EXPECT_EQ(object, static_cast<IDropTarget*>(target_));
        EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1U) << "the reference that it handed out, given back";
    }
    void* object = target_;
    EXPECT_EQ(target_->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(target_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

// OLE's documentation gives the data object as always there; a target that read a missing one
// would end the program inside the drag's loop.
TEST_F(LogDropTargetTest, NoDataObjectIsNothingOffered)
{
    DWORD effect = kEvery;
    EXPECT_EQ(target_->DragEnter(nullptr, MK_LBUTTON, {10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = kEvery;
    EXPECT_EQ(target_->Drop(nullptr, 0, {12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(receiver_.refusals.empty());
}

TEST_F(LogDropTargetTest, ATextOfTheMostCharactersIsTaken)
{
    OfferedData data;
    offerText(data);
    EXPECT_EQ(drop(data), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(receiver_.texts, std::vector<std::wstring>{kLog});
    EXPECT_TRUE(receiver_.refusals.empty());
}

// The build's own most characters, which the target that the program registers takes: a dragged
// text of that many is taken, and one of a character more refused before it is copied, with a
// message that names the most.
TEST(LogDropTargetLimitTest, TheRegisteredTargetTakesATextOfTheBuildsMostCharactersAndRefusesOneMore)
{
    const HWND window =
        CreateWindowW(L"STATIC", L"Form1", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (const std::size_t length : {app::kMostBoxCharacters, app::kMostBoxCharacters + 1}) {
        SCOPED_TRACE(length);
        Receiver receiver;
        const app::DropTargetRegistration registration(window, receiver);
        auto* const target = static_cast<IDropTarget*>(GetPropW(window, zelk_test::kOleDropTargetProperty));
        ASSERT_NE(target, nullptr) << "the window is not a drop target";
        OfferedData data;
        data.offer(CF_UNICODETEXT, [length] { return globalTextOf(std::wstring(length, L'Q')); });
        DWORD effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect), S_OK);
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->Drop(&data, 0, {12, 12}, &effect), S_OK);
        const bool taken = length <= app::kMostBoxCharacters;
        EXPECT_EQ(effect, static_cast<DWORD>(taken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
        ASSERT_EQ(receiver.texts.size(), taken ? 1U : 0U);
        if (taken) {
            EXPECT_EQ(receiver.texts[0].size(), length);
        } else {
            ASSERT_EQ(receiver.refusals.size(), 1U) << "the user is to be told why";
            EXPECT_EQ(receiver.refusals[0].reason, Reason::TooLong);
            EXPECT_EQ(receiver.refusals[0].characters, length);
        }
    }
    DestroyWindow(window);
}

} // namespace
