#pragma once

// What the bare Form1's press shows: a message box with the text and icon that these environment
// variables give, as Form1's own press shows its reply or its failure. The icon is a number of
// MessageBoxW's MB_ICON... flags; none if unset.
inline constexpr wchar_t kBareReplyTextVariable[] = L"ZELK_BARE_REPLY_TEXT";
inline constexpr wchar_t kBareReplyIconVariable[] = L"ZELK_BARE_REPLY_ICON";
