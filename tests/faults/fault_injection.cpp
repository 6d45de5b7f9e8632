// The fault build's side of every fallible call: each Windows function that the program's own code
// calls, each that it looks up at run time, and the C runtime's allocation go through a wrapper
// here, which the linker puts in place of the import (--wrap, tests/faults/wrap_imports.py). From
// the program's wWinMain on, each wrapper counts its calls, and fails the one that the runner names
// (fault_control.h) as Microsoft's documentation says the function fails. Nothing of this is in the
// shipped program.

#include "tests/faults/fault_control.h"

#include <windows.h>

#include <commctrl.h>
#include <ntsecapi.h>
#include <ole2.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

namespace zelk_faults {
namespace {

// The index of each fault point in the shared block.
enum Point : LONG {
#define ZELK_IMPORTED_FAULT_POINT(name, ...) point_##name,
#define ZELK_DIRECT_FAULT_POINT(name, ...) point_##name,
#define ZELK_LOOKED_UP_FAULT_POINT(name, ...) point_##name,
#include "fault_points.inc"
#undef ZELK_IMPORTED_FAULT_POINT
#undef ZELK_DIRECT_FAULT_POINT
#undef ZELK_LOOKED_UP_FAULT_POINT
    point_malloc,
    point_calloc,
    point_realloc,
    kPointCount
};
static_assert(kPointCount <= kMostPoints);

constexpr std::array<const char*, kPointCount> kPointNames{
#define ZELK_IMPORTED_FAULT_POINT(name, ...) #name,
#define ZELK_DIRECT_FAULT_POINT(name, ...) #name,
#define ZELK_LOOKED_UP_FAULT_POINT(name, ...) #name,
#include "fault_points.inc"
#undef ZELK_IMPORTED_FAULT_POINT
#undef ZELK_DIRECT_FAULT_POINT
#undef ZELK_LOOKED_UP_FAULT_POINT
    "malloc",
    "calloc",
    "realloc",
};

Control* control = nullptr;
// Counting runs from the program's wWinMain to its end: the runtime's start and end are not the
// program's, and gcov's writing of the counters must never fail.
std::atomic<bool> counting{false};
// Set before counting, to make the runtime use its emergency pool once.
std::atomic<bool> failNextAllocation{false};
// The function that fails, or -1 for a call of any; and the one that fails from then on.
LONG failingPoint = -1;
std::atomic<LONG> failingForGood{-1};
// The second function named, which fails once beside the first; -1 for none.
LONG alsoFailingPoint = -1;

// How many threads are inside winpthreads' locking now: the heap blocks that it makes there for a
// mutex or a once-object the first time are the runtime's, and where they cannot be had it ends
// the process (docs/failure-paths.md). They are neither counted nor failed.
std::atomic<LONG> insideRuntimeLocking{0};

bool isAllocation(LONG point) noexcept
{
    return point == point_malloc || point == point_calloc || point == point_realloc;
}

bool shouldFail(LONG point) noexcept
{
    if (!counting || control == nullptr || (isAllocation(point) && insideRuntimeLocking > 0)) {
        return false;
    }
    const LONG call = InterlockedIncrement(&control->calls[static_cast<std::size_t>(point)]);
    const LONG fallibleCall = InterlockedIncrement(&control->fallibleCalls);
    if (point == alsoFailingPoint && call == control->alsoFailAt) {
        InterlockedIncrement(&control->alsoFailures);
        return true;
    }
    if (failingForGood == point) {
        InterlockedIncrement(&control->failures);
        return true;
    }
    const bool hit = control->mode != FailureMode::none &&
                     (failingPoint < 0 ? fallibleCall == control->failAt
                                       : point == failingPoint && call == control->failAt);
    if (!hit) {
        return false;
    }
    control->failedPoint = point;
    control->failedCall = call;
    control->failedFallibleCall = fallibleCall;
    InterlockedIncrement(&control->failures);
    if (control->mode == FailureMode::fromThenOn) {
        failingForGood = point;
    }
    return true;
}

void noteFailedAllocation(void* caller) noexcept
{
    const LONG index = InterlockedIncrement(&control->failedAllocations) - 1;
    if (index < static_cast<LONG>(control->failedAllocationCallers.size())) {
        control->failedAllocationCallers[static_cast<std::size_t>(index)] =
            reinterpret_cast<ULONG_PTR>(caller) - reinterpret_cast<ULONG_PTR>(GetModuleHandleW(nullptr));
    }
}

enum Effect { none, opens, closes };
struct Accounting {
    Effect effect;
    Resource resource = Resource::handle;
};

void account(const Accounting& accounting) noexcept
{
    if (accounting.effect == none || !counting || control == nullptr) {
        return;
    }
    LONG& balance = control->balance[static_cast<std::size_t>(accounting.resource)];
    if (accounting.effect == opens) {
        InterlockedIncrement(&balance);
    } else {
        InterlockedDecrement(&balance);
    }
}

FARPROC lookedUp(FARPROC real, HMODULE module, LPCSTR name) noexcept;

// The wrapper of one function: Point says which, how it fails, and what it opens or closes.
template <class Point, class Function>
struct Fallible;

template <class Point, class Result, class... Arguments>
struct Fallible<Point, Result(WINAPI*)(Arguments...)> {
    static Result WINAPI call(Arguments... arguments)
    {
        if (shouldFail(Point::id)) {
            if constexpr (Point::errors[0] != 0) {
                // Each of the errors that the documentation gives, in turn by the function's call.
                const DWORD error = Point::errors[static_cast<std::size_t>(control->calls[Point::id]) % Point::errors.size()];
                SetLastError(error);
                if (Point::id == alsoFailingPoint && control->calls[Point::id] == control->alsoFailAt) {
                    control->alsoFailedError = static_cast<LONG>(error);
                } else if (control->failures == 1) {
                    control->failedError = static_cast<LONG>(error);
                }
            }
            return static_cast<Result>(Point::failure(std::tuple<Arguments...>{arguments...}));
        }
        Result result = Point::real()(arguments...);
        if constexpr (Point::accounting.effect != none) {
            if (result != static_cast<Result>(Point::failure(std::tuple<Arguments...>{arguments...}))) {
                account(Point::accounting);
            }
        }
        if constexpr (Point::looksUp) {
            result = lookedUp(result, arguments...);
        }
        return result;
    }
};

#define ZELK_FAULT_POINT_FACTS(name, failureValue, errorCode, ...)                                          \
    static constexpr LONG id = point_##name;                                                               \
    static constexpr auto errors = errorCode;                                                              \
    static constexpr Accounting accounting{__VA_ARGS__};                                                   \
    static constexpr bool looksUp = std::string_view(#name) == "GetProcAddress";                           \
    template <class Arguments>                                                                             \
    static auto failure([[maybe_unused]] const Arguments& arguments) noexcept                              \
    {                                                                                                      \
        return failureValue;                                                                               \
    }

} // namespace
} // namespace zelk_faults

// An imported function: the program calls it through its import slot, which the linker replaces
// with one that holds the wrapper.
#define ZELK_IMPORTED_FAULT_POINT(name, wrapSymbol, realSymbol, failureValue, errorCode, ...)              \
    extern "C" decltype(&::name) zelk_real_##name asm(realSymbol);                                         \
    namespace zelk_faults {                                                                                \
    struct name##_point {                                                                                  \
        ZELK_FAULT_POINT_FACTS(name, failureValue, errorCode, __VA_ARGS__)                                  \
        static decltype(&::name) real() noexcept { return zelk_real_##name; }                              \
    };                                                                                                     \
    }                                                                                                      \
    extern "C" decltype(&::name) zelk_wrap_##name asm(wrapSymbol);                                         \
    decltype(&::name) zelk_wrap_##name = &zelk_faults::Fallible<zelk_faults::name##_point, decltype(&::name)>::call;

// A function that the program calls directly, through the import library's thunk: the linker
// points the call at a jump through a slot of this file's.
#if defined(_WIN64)
#define ZELK_SLOT_OPERAND(slot) #slot "(%rip)"
#else
#define ZELK_SLOT_OPERAND(slot) "_" #slot
#endif
#define ZELK_DIRECT_FAULT_POINT(name, wrapSymbol, realSymbol, failureValue, errorCode, ...)                \
    extern "C" decltype(::name) zelk_real_##name asm(realSymbol);                                          \
    namespace zelk_faults {                                                                                \
    struct name##_point {                                                                                  \
        ZELK_FAULT_POINT_FACTS(name, failureValue, errorCode, __VA_ARGS__)                                  \
        static decltype(&::name) real() noexcept { return &zelk_real_##name; }                              \
    };                                                                                                     \
    }                                                                                                      \
    extern "C" decltype(&::name) zelk_slot_##name;                                                         \
    decltype(&::name) zelk_slot_##name = &zelk_faults::Fallible<zelk_faults::name##_point, decltype(&::name)>::call; \
    extern "C" [[gnu::naked]] void zelk_wrap_##name() asm(wrapSymbol);                                    \
    void zelk_wrap_##name() { asm("jmp *" ZELK_SLOT_OPERAND(zelk_slot_##name)); }

// A function that the program looks up by name: GetProcAddress's wrapper hands out the wrapper.
#define ZELK_LOOKED_UP_FAULT_POINT(name, failureValue, errorCode, ...)                                     \
    namespace zelk_faults {                                                                                \
    struct name##_point {                                                                                  \
        ZELK_FAULT_POINT_FACTS(name, failureValue, errorCode, __VA_ARGS__)                                  \
        static inline decltype(&::name) address = nullptr;                                                 \
        static decltype(&::name) real() noexcept { return address; }                                       \
    };                                                                                                     \
    }

// On x64, FormatMessageW's va_list* carries an attribute of the ABI's that a template argument
// drops: the wrapper passes the pointer on unchanged all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
#include "fault_points.inc"
#pragma GCC diagnostic pop

namespace zelk_faults {
namespace {

struct LookedUpFunction {
    const char* name;
    // Keeps the function's real address and gives its wrapper's.
    FARPROC (*wrap)(FARPROC real) noexcept;
};

#undef ZELK_IMPORTED_FAULT_POINT
#undef ZELK_DIRECT_FAULT_POINT
#undef ZELK_LOOKED_UP_FAULT_POINT
#define ZELK_IMPORTED_FAULT_POINT(...)
#define ZELK_DIRECT_FAULT_POINT(...)
#define ZELK_LOOKED_UP_FAULT_POINT(name, ...)                                                              \
    {#name, [](FARPROC real) noexcept {                                                                    \
         name##_point::address = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void (*)()>(real));  \
         return reinterpret_cast<FARPROC>(                                                                 \
             reinterpret_cast<void (*)()>(&Fallible<name##_point, decltype(&::name)>::call));              \
     }},
constexpr LookedUpFunction kLookedUpFunctions[] = {
#include "fault_points.inc"
};

FARPROC lookedUp(FARPROC real, HMODULE, LPCSTR name) noexcept
{
    // A name, not an ordinal.
    if (real == nullptr || reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF) {
        return real;
    }
    for (const LookedUpFunction& function : kLookedUpFunctions) {
        if (std::strcmp(function.name, name) == 0) {
            return function.wrap(real);
        }
    }
    return real;
}

// The blocks that the program allocated while counting, so that a free of one balances it and a
// free of the runtime's own blocks does not: an open-addressed set, allocated once.
class CountedBlocks {
public:
    void add(void* block) noexcept
    {
        if (block == nullptr || !counting || !allocate()) {
            return;
        }
        const Lock lock(busy_);
        for (std::size_t index = slotOf(block);; index = (index + 1) % kCapacity) {
            if (slots_[index] == nullptr || slots_[index] == removed()) {
                slots_[index] = block;
                account({opens, Resource::allocation});
                return;
            }
        }
    }

    // Whether the block was one of the set's.
    bool remove(void* block) noexcept
    {
        if (block == nullptr || slots_ == nullptr) {
            return false;
        }
        const Lock lock(busy_);
        for (std::size_t index = slotOf(block); slots_[index] != nullptr; index = (index + 1) % kCapacity) {
            if (slots_[index] == block) {
                slots_[index] = removed();
                account({closes, Resource::allocation});
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    class Lock {
    public:
        explicit Lock(std::atomic_flag& flag) noexcept : flag_(flag)
        {
            while (flag_.test_and_set(std::memory_order_acquire)) {
            }
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { flag_.clear(std::memory_order_release); }

    private:
        std::atomic_flag& flag_;
    };

    static void* removed() noexcept { return reinterpret_cast<void*>(~std::uintptr_t{0}); }
    static std::size_t slotOf(void* block) noexcept
    {
        return (reinterpret_cast<std::uintptr_t>(block) / 8 * 2654435761u) % kCapacity;
    }
    bool allocate() noexcept;

    std::atomic_flag busy_;
    void** slots_ = nullptr;
};

CountedBlocks countedBlocks;

} // namespace
} // namespace zelk_faults

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);

void* __wrap_malloc(std::size_t size)
{
    if (zelk_faults::failNextAllocation.exchange(false)) {
        return nullptr;
    }
    if (zelk_faults::shouldFail(zelk_faults::point_malloc)) {
        zelk_faults::noteFailedAllocation(__builtin_return_address(0));
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_malloc(size);
    zelk_faults::countedBlocks.add(block);
    return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    if (zelk_faults::shouldFail(zelk_faults::point_calloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_calloc(count, size);
    zelk_faults::countedBlocks.add(block);
    return block;
}

void* __wrap_realloc(void* block, std::size_t size)
{
    if (zelk_faults::shouldFail(zelk_faults::point_realloc)) {
        errno = ENOMEM;
        return nullptr;
    }
    const bool counted = zelk_faults::countedBlocks.remove(block);
    void* moved = __real_realloc(block, size);
    if (moved == nullptr && size != 0 && counted) {
        // The block stays where it was.
        zelk_faults::countedBlocks.add(block);
    } else if (counted || block == nullptr) {
        zelk_faults::countedBlocks.add(moved);
    }
    return moved;
}

void __wrap_free(void* block)
{
    zelk_faults::countedBlocks.remove(block);
    __real_free(block);
}
} // extern "C"

bool zelk_faults::CountedBlocks::allocate() noexcept
{
    if (slots_ == nullptr) {
        slots_ = static_cast<void**>(__real_calloc(kCapacity, sizeof(void*)));
    }
    return slots_ != nullptr;
}

namespace zelk_faults {
namespace {

// Maps the block that the runner named, tells it the fault points' names, and finds the one
// that fails.
void openControl() noexcept
{
    wchar_t name[128]{};
    if (GetEnvironmentVariableW(kControlVariable, name, static_cast<DWORD>(std::size(name))) == 0) {
        return;
    }
    const HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (mapping == nullptr) {
        return;
    }
    control = static_cast<Control*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Control)));
    if (control == nullptr) {
        return;
    }
    control->pointCount = kPointCount;
    control->failedPoint = -1;
    // A function named that this build does not call never fails.
    failingPoint = control->failName[0] == '\0' ? -1 : LONG{kPointCount};
    for (std::size_t point = 0; point < kPointCount; ++point) {
        std::strncpy(control->names[point].data(), kPointNames[point], kNameLength - 1);
        if (std::strcmp(kPointNames[point], control->failName.data()) == 0) {
            failingPoint = static_cast<LONG>(point);
        }
        if (std::strcmp(kPointNames[point], control->alsoFailName.data()) == 0) {
            alsoFailingPoint = static_cast<LONG>(point);
        }
    }
}

} // namespace
} // namespace zelk_faults

extern "C" {
int WINAPI __real_wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand);

int WINAPI __wrap_wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand)
{
    // The runtime's first exception allocates the unwinder's tables and the thread's exception
    // state, and keeps them for good: made before counting, they are not taken for the program's.
    // The second finds no memory, and takes its room from the emergency pool, whose mutex
    // winpthreads makes then, with the heap: a fault of the runtime's that the torture run would
    // otherwise meet at every allocation that fails from then on (docs/failure-paths.md).
    try {
        throw 0;
    } catch (int) {
    }
    zelk_faults::failNextAllocation = true;
    try {
        throw 0;
    } catch (int) {
    }
    zelk_faults::openControl();
    zelk_faults::counting = true;
    const int exitCode = __real_wWinMain(instance, previous, commandLine, showCommand);
    zelk_faults::counting = false;
    return exitCode;
}

struct RuntimeLocking {
    RuntimeLocking() noexcept { ++zelk_faults::insideRuntimeLocking; }
    RuntimeLocking(const RuntimeLocking&) = delete;
    RuntimeLocking& operator=(const RuntimeLocking&) = delete;
    ~RuntimeLocking() { --zelk_faults::insideRuntimeLocking; }
};

int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
{
    const RuntimeLocking locking;
    return __real_pthread_mutex_lock(mutex);
}

int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    const RuntimeLocking locking;
    return __real_pthread_mutex_trylock(mutex);
}

int __real_pthread_once(pthread_once_t* once, void (*function)());
int __wrap_pthread_once(pthread_once_t* once, void (*function)())
{
    const RuntimeLocking locking;
    return __real_pthread_once(once, function);
}

#if defined(ZELK_COVERAGE)
void __real___gcov_dump();

// The crash report writes the counters before it ends the process.
void __wrap___gcov_dump()
{
    zelk_faults::counting = false;
    __real___gcov_dump();
}
#endif
} // extern "C"
