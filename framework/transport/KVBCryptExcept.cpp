/*
 * Turns a failed OpenSSL call into an exception. The named helpers each pick a message pattern and
 * an exception kind, then hand over to LeverErreurCrypto, which reads the calling thread's error
 * queue. Call them on the thread that failed, before another library call can change that queue.
 */
#include "framework/transport/KVBCryptExcept.h"

#include <openssl/err.h>

#include <string>

#include "framework/core/Exceptions.h"
#include "framework/transport/ExceptionChiffrement.h"

namespace
{
// The general internal-error pattern shared with the system-error helpers.
constexpr TResourceString RS_ErreurInterne{"ExceptionSysteme_RS_ErreurInterne_DSS",
                                           "Erreur interne (%2:s, 0x%0:.8x) : %1:s"};
}  // namespace

void ViderErreursCrypto() { ERR_clear_error(); }

void LeverErreurCrypto(const TResourceString& ARessource, const char* AFonction, bool AChiffrement)
{
  // The first error queued is the cause; the later ones are the callers' consequences.
  const unsigned long code = ERR_get_error();
  // Leftover entries would otherwise be reported as the cause of the next failure on this thread.
  ERR_clear_error();
  // This text stays when the queue was empty; the code then prints as 0x00000000.
  char texte[256] = "Erreur non précisée.";
  if (code) ERR_error_string_n(code, texte, sizeof texte);
  const std::string message =
      Format(LoadResString(ARessource), {static_cast<unsigned>(code & 0xFFFFFFFFu), texte, AFonction ? AFonction : ""});
  if (AChiffrement) throw EExceptionChiffrement(message);
  throw Exception(message);
}

void LeverErreurInterneCrypto(const char* AFonction) { LeverErreurCrypto(RS_ErreurInterne, AFonction, false); }
void LeverEchecChiffrement(const char* AFonction)
{
  LeverErreurCrypto(KVBCryptExcept_RS_EchecChiffrement_DSS, AFonction, true);
}
void LeverEchecVerificationSignature(const char* AFonction)
{
  LeverErreurCrypto(KVBCryptExcept_RS_EchecVerificationSignature_DSS, AFonction, true);
}
void LeverEchecHachage(const char* AFonction) { LeverErreurCrypto(KVBCryptExcept_RS_EchecHachage_DSS, AFonction, false); }
