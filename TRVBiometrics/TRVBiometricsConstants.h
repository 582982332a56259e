// Names the keychain and biometrics library shares with its callers.
#pragma once

// The domain of every keychain error; the code is the keychain's status.
inline constexpr const char* kTRVBiometricsErrorDomain = "Biometrics";
