// The foundation library.
namespace TRVCoreLibrary {
const char* libraryName() { return "TRVCore"; }
}  // namespace TRVCoreLibrary
