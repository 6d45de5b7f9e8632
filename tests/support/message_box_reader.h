/*
 * A background thread polls for the given thread's message box, stores its text under a lock and
 * posts OK, until the destructor stops and joins it; take() empties the store from the test's
 * thread.
 */
#pragma once

#include "tests/support/test_support.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelk_test {

// Reads and dismisses each message box that the thread shows, as a user who reads it does.
class MessageBoxReader {
public:
    explicit MessageBoxReader(DWORD thread)
        : reader_([this, thread] {
              while (!stop_) {
                  const HWND box = zelk_test::shownMessageBoxOf(thread);
                  if (box == nullptr) {
                      Sleep(5);
                      continue;
                  }
                  wchar_t text[1024]{};
                  GetDlgItemTextW(box, 0xFFFF, text, 1024);
                  {
                      const std::lock_guard lock(mutex_);
                      texts_.emplace_back(text);
                  }
                  // Posted only after the text is stored, so code that runs once the box has
                  // closed finds it in take().
                  PostMessageW(box, WM_COMMAND, IDOK, 0);
                  // Without this wait the next pass could find the same box still closing and
                  // record it twice.
                  zelk_test::waitUntil([box] { return !IsWindow(box); });
              }
          })
    {
    }
    MessageBoxReader(const MessageBoxReader&) = delete;
    MessageBoxReader& operator=(const MessageBoxReader&) = delete;
    ~MessageBoxReader()
    {
        stop_ = true;
        reader_.join();
    }
    // What the boxes said since the last call.
    std::vector<std::wstring> take()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(texts_, {});
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::wstring> texts_;
    // Declared last: members are initialized in this order, and the thread uses the three above as
    // soon as it starts.
    std::thread reader_;
};

} // namespace zelk_test
