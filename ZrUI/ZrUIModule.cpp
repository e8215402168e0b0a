// The user-interface control library.
namespace ZrUIModule {
const char* Name() { return "ZrUI"; }
}
