#pragma once

// The ids of the program's own messages, whose texts are in each language's string table
// (messages/*.rc). Read by the resource compiler as well as by C++: plain macros only. %1 to %9
// in a text are its inserts.

// A press that fails, and what the user is told with it.
#define IDS_LIBRARY_NOT_LOADED 100          // %1 the library's file name
#define IDS_LIBRARY_NOT_FOUND_ADVICE 101    // %1 the library's file name
#define IDS_LIBRARY_NOT_64_BIT 102          // %1 the library's file name
#define IDS_LIBRARY_NOT_32_BIT 103          // %1 the library's file name
#define IDS_LIBRARY_NO_ENTRY 104            // %1 the library's file name, %2 the entry's name
#define IDS_LIBRARY_NO_ENTRY_ADVICE 105
#define IDS_OWN_FOLDER_UNKNOWN 106
#define IDS_SEARCH_PATH_NOT_SET 107
#define IDS_COM_NOT_READY 108
#define IDS_TEXT_TOO_LONG 109
#define IDS_TEXT_NOT_CONVERTED 110
#define IDS_LOG_BOX_NOT_READ 125
#define IDS_CALLSIGN_BOX_NOT_READ 126
#define IDS_PASSWORD_BOX_NOT_READ 127
#define IDS_REPLY_NOT_CONVERTED 111
#define IDS_NO_MEMORY_FOR_REPLY_BUFFER 112
#define IDS_NO_MEMORY_FOR_TEXTS 113         // %1 the error code
#define IDS_NOTHING_SENT_CLOSE_PROGRAMS 114
#define IDS_TEXTS_KEPT 115
#define IDS_SYSTEM_ERROR 116                // %1 the system's text, %2 the error code
#define IDS_UNKNOWN_ERROR 117

// Notes after the library's reply.
#define IDS_REPLY_OVERRUN 120               // %1 file name, %2 bytes past, %3 buffer size, %4 bytes shown
#define IDS_CODE_PAGE_NOTE_LOG 121          // %1 the code page's name, %2 how many, %3 examples
#define IDS_CODE_PAGE_NOTE_CALLSIGN 122     // the same
#define IDS_CODE_PAGE_NOTE_PASSWORD 123     // %1 the code page's name, %2 how many
#define IDS_CHANGED_CHARACTER 124           // %1 as typed, %2 its U+ code, %3 as sent

// A dropped or pasted log that is refused.
#define IDS_LOG_UNCHANGED 130
#define IDS_DROPPED_FOLDER 131              // %1 the path
#define IDS_LOG_NOT_READ 132                // %1 the path
#define IDS_LOG_NOT_TEXT 133                // %1 the path
#define IDS_LOG_TOO_LONG 134                // %1 the path, %2 its characters, %3 the most characters
#define IDS_DROP_ONE_LOG 135
#define IDS_DROPPED_FILES_NOT_READ 136
#define IDS_NO_MEMORY_FOR_DROPPED_FILES 137
#define IDS_NO_MEMORY_FOR_DROP 138
#define IDS_NO_MEMORY_FOR_LOG 139
#define IDS_LOG_EMPTY 129                   // %1 the path
#define IDS_LOG_TOO_BIG 200                 // %1 the path, %2 its size in bytes, %3 the most characters
#define IDS_LOG_TEXT_TOO_LONG 201           // %1 the log's characters with it, %2 the most characters
#define IDS_LOG_LIMIT_ADVICE_32_BIT 202     // %1 the library's file name
#define IDS_LOG_LIMIT_ADVICE_64_BIT 203
#define IDS_DROPPED_TEXT_EMPTY 204
#define IDS_DROPPED_TEXT_NOT_READ 205
#define IDS_PASTED_TEXT_NOT_TAKEN 206       // %1 the most characters
#define IDS_CLIPBOARD_BUSY 207
#define IDS_PASTED_TEXT_UNAVAILABLE 208
#define IDS_TEXT_NOT_TAKEN_WHOLE 209
#define IDS_BOX_TEXT_TOO_LONG 210           // %1 the box's characters with it, %2 the most characters
#define IDS_BOX_UNCHANGED 211
#define IDS_NO_MEMORY_FOR_PASTE 212
#define IDS_TEXT_TAKEN_IN_PART 213

// Start-up.
#define IDS_WINDOW_NOT_OPENED 140
#define IDS_WINDOW_NOT_OPENED_NO_MEMORY 141

// The crash report.
#define IDS_CRASH_IN_LIBRARY 150            // %1 the library's file name
#define IDS_CRASH_IN_PROGRAM 151            // %1 the program's name
#define IDS_CHECK_ACCOUNT 152
#define IDS_CRASH_CLOSES 153                // %1 the program's name
#define IDS_EXCEPTION 154                   // %1 the code, %2 its meaning
#define IDS_EXCEPTION_READING 155           // %1 the code, %2 its meaning, %3 the address
#define IDS_EXCEPTION_WRITING 156           // the same
#define IDS_EXCEPTION_EXECUTING 157         // the same
#define IDS_EXCEPTION_AT 158                // the same
#define IDS_EXCEPTION_IN_MODULE 159         // %1 the module, %2 the offset
#define IDS_EXCEPTION_OUTSIDE_MODULES 160   // %1 the address

// What an exception means, inserted as %2 above.
#define IDS_MEANING_UNKNOWN 170
#define IDS_MEANING_ACCESS_VIOLATION 171
#define IDS_MEANING_STACK_OVERFLOW 172
#define IDS_MEANING_ILLEGAL_INSTRUCTION 173
#define IDS_MEANING_PRIV_INSTRUCTION 174
#define IDS_MEANING_INT_DIVIDE_BY_ZERO 175
#define IDS_MEANING_INT_OVERFLOW 176
#define IDS_MEANING_FLT_DIVIDE_BY_ZERO 177
#define IDS_MEANING_FLT_INVALID_OPERATION 178
#define IDS_MEANING_FLT_OVERFLOW 179
#define IDS_MEANING_FLT_UNDERFLOW 180
#define IDS_MEANING_FLT_INEXACT_RESULT 181
#define IDS_MEANING_FLT_DENORMAL_OPERAND 182
#define IDS_MEANING_FLT_STACK_CHECK 183
#define IDS_MEANING_IN_PAGE_ERROR 184
#define IDS_MEANING_DATATYPE_MISALIGNMENT 185
#define IDS_MEANING_ARRAY_BOUNDS_EXCEEDED 186
#define IDS_MEANING_BREAKPOINT 187
#define IDS_MEANING_NONCONTINUABLE_EXCEPTION 188
#define IDS_MEANING_INVALID_DISPOSITION 189
#define IDS_MEANING_HEAP_CORRUPTION 190
#define IDS_MEANING_STACK_BUFFER_OVERRUN 191
#define IDS_MEANING_VISUAL_CPP_EXCEPTION 192
#define IDS_MEANING_GCC_EXCEPTION 193
#define IDS_MEANING_DELPHI_EXCEPTION 194
