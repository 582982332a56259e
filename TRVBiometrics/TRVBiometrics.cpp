// The keychain and biometrics library; its classes arrive with the security layer.
namespace TRVBiometrics {
const char* libraryName() { return "TRVBiometrics"; }
}  // namespace TRVBiometrics
