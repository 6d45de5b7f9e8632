#include "upload/reply_buffer.h"

#include "messages/messages.h"
#include "upload/send_failure.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace upload {
namespace {

// A byte that a reply is unlikely to hold, so that the last byte the library changed can be told
// from the slack around it.
constexpr char kSlackFill = static_cast<char>(0xFD);
constexpr std::size_t kBufferLength = kReplyLength + 1;

std::size_t systemPageSize() noexcept
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}

std::size_t roundUpToPages(std::size_t length, std::size_t pageSize) noexcept
{
    return (length + pageSize - 1) / pageSize * pageSize;
}

} // namespace

// The region: one page that ends with the buffer, the slack's pages, and one page that is
// reserved but never committed. The system watches the slack's pages for writes, so that a press
// finds out whether the library wrote past the buffer without reading the slack.
ReplyBuffer::ReplyBuffer() : pageSize_(systemPageSize())
{
    const std::size_t bufferPages = roundUpToPages(kBufferLength, pageSize_);
    const std::size_t committed = bufferPages + roundUpToPages(kSlackLength, pageSize_);
    region_.reset(VirtualAlloc(nullptr, committed + pageSize_, MEM_RESERVE | MEM_WRITE_WATCH, PAGE_NOACCESS));
    if (!region_ || VirtualAlloc(region_.get(), committed, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        throwLastErrorFailure(IDS_NO_MEMORY_FOR_REPLY_BUFFER);
    }
    auto* const base = static_cast<char*>(region_.get());
    slack_ = base + bufferPages;
    buffer_ = slack_ - kBufferLength;
    std::memset(slack_, kSlackFill, kSlackLength);
    ResetWriteWatch(slack_, kSlackLength);
}

char* ReplyBuffer::prepare() noexcept
{
    std::memset(buffer_, ' ', kReplyLength);
    buffer_[kReplyLength] = '\0';
    return buffer_;
}

std::size_t ReplyBuffer::takeBytesWrittenPast() noexcept
{
    // Pages are 4 KB or larger on every processor that Windows runs on.
    constexpr std::size_t kMostPages = kSlackLength / 4096;
    void* written[kMostPages] = {};
    ULONG_PTR writtenCount = kMostPages;
    ULONG granularity = 0;
    if (GetWriteWatch(0, slack_, kSlackLength, written, &writtenCount, &granularity) != 0) {
        // Without the system's word, every page of the slack may have been written.
        writtenCount = 0;
        for (std::size_t offset = 0; offset < kSlackLength && writtenCount < kMostPages; offset += pageSize_) {
            written[writtenCount++] = slack_ + offset;
        }
    }
    if (writtenCount == 0) {
        return 0;
    }
    std::size_t bytesPast = 0;
    for (ULONG_PTR index = 0; index < writtenCount; ++index) {
        char* const page = static_cast<char*>(written[index]);
        const std::size_t length = std::min(pageSize_, static_cast<std::size_t>(slack_ + kSlackLength - page));
        const auto lastChanged = std::find_if(std::make_reverse_iterator(page + length),
                                              std::make_reverse_iterator(page),
                                              [](char byte) { return byte != kSlackFill; });
        if (lastChanged.base() != page) {
            bytesPast = std::max(bytesPast, static_cast<std::size_t>(lastChanged.base() - slack_));
            std::memset(page, kSlackFill, length);
        }
    }
    ResetWriteWatch(slack_, kSlackLength);
    return bytesPast;
}

} // namespace upload
