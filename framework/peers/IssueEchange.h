// The outcome of one exchange with a peer, handed to whoever asked for it once the exchange
// ends: the answer bytes, or the exception the call raises (the peer's, an interruption, the
// channel's loss, a refusal before sending). A completion receives it once, on the loop.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

struct TIssueEchange
{
  TBytes Reponse;
  std::exception_ptr Erreur;

  bool Reussi() const { return !Erreur; }
  // Raises Erreur, if any.
  void Lever() const
  {
    if (Erreur) std::rethrow_exception(Erreur);
  }
  // The exception's message; empty on success.
  std::string MessageErreur() const;
};

using TCompletionEchange = std::function<void(TIssueEchange&)>;

class Exception;
// AException raised with its dynamic class, as a completion holds it.
std::exception_ptr ExceptionDe(const Exception& AException);
