// The SDK library; its classes arrive with the SDK core.
namespace TRQMerchantLibrary {
const char* libraryName() { return "TRQMerchant"; }
}  // namespace TRQMerchantLibrary
