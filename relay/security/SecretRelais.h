// A secret of the relay's own: 32 random bytes drawn once and kept in "SecretRelais.cle"
// of its data folder, readable by its account only; a damaged file, or one others may
// read, is replaced and the replacement said to syslog. Each use derives its own key
// from it (HMAC-SHA256), so what is derived stays the same from one start to the next
// and can be computed by nobody else.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/core/Flux.h"
#include "framework/transport/Hachage.h"

class TSecretRelais
{
public:
  // A new secret, for this run only.
  TSecretRelais();
  // Read from AFichier; drawn anew and written there (mode 0600) when the file is missing,
  // damaged, not the relay's or readable by others. A file that cannot be written leaves
  // a secret for this run only. Both the replacement and the failure go to syslog.
  static TSecretRelais Charger(const std::string& AFichier);

  // HMAC-SHA256 of AUsage then AOctets under the secret: one key per use.
  TypeEmpreinteSha256 Deriver(std::string_view AUsage, std::span<const std::uint8_t> AOctets = {}) const;

private:
  TBytes FOctets;
};
