// Deep recursion on a stack sized for it.
//
// Expression trees are walked recursively (lowering, evaluation, printing), and an explicit sum of
// a hundred thousand terms is a tree that high. The default thread stack (often 8 MiB) holds a
// few thousand levels, so the work that walks model trees runs on a thread whose stack is
// reserved large: only address space is reserved, pages are committed as the recursion reaches
// them. The depth limits of the compiler are set so that this stack holds the deepest tree it
// admits, with a wide margin.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelmar {

// Bytes reserved for the stack of each thread started by run_with_large_stack.
inline constexpr std::size_t kLargeStackBytes = std::size_t{1} << 30;

// Whether the calling thread is one that run_with_large_stack started.
bool on_large_stack() noexcept;

// Runs `fn` on a new thread with a kLargeStackBytes stack and waits for it; an exception that
// `fn` throws is thrown again in the caller. Called on such a thread already, it runs `fn` in
// place. RuntimeError when no such thread can be started.
void run_with_large_stack(const std::function<void()>& fn);

// run_with_large_stack for a function with a result.
template <class F>
std::invoke_result_t<F&> with_large_stack(F&& fn) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    run_with_large_stack([&] { fn(); });
  } else {
    if (on_large_stack()) return fn();
    std::optional<R> out;
    run_with_large_stack([&] { out.emplace(fn()); });
    return std::move(*out);
  }
}

}  // namespace zelmar
