#pragma once

#include <new>
#include <optional>
#include <string>

namespace app {

// Shows the message that compose makes, where it makes one, or, where there is no memory to make
// it, the one that withoutHeap gives, which needs none: a message that cannot be composed is still
// a message.
template <typename Show, typename Compose, typename WithoutHeap>
void showComposed(const Show& show, const Compose& compose, const WithoutHeap& withoutHeap) noexcept
{
    try {
        if (const std::optional<std::wstring> text = compose()) {
            show(text->c_str());
        }
    } catch (const std::bad_alloc&) {
        show(withoutHeap());
    }
}

} // namespace app
