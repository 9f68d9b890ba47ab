// Keeps the application library non-empty until its first sources land.
namespace vellora {
const char *buildName() { return "Vellora"; }
}
