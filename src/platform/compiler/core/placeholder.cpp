// Keeps the core library non-empty until its sources land.
namespace zelmar::platform::detail {
int compiler_core_placeholder() { return 0; }
}  // namespace zelmar::platform::detail
