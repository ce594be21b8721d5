// Exceptions of the run time: one base, Exception, with a message, and the
// families the framework raises (stream, range, list, conversion, encoding,
// system errors). Each class declares its class record, so its name can be
// written with a serialised copy, and can raise itself again by its dynamic
// class (Lever) or give a copy of itself on the heap (Cloner).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "framework/core/Classe.h"
#include "framework/core/Format.h"
#include "framework/core/ResourceStrings.h"

class Exception : public TObject, public std::exception
{
  KV_CLASSE(Exception, TObject)
  Exception() = default;
  explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
  Exception(std::string_view AFormat, TArgs AArgs);
  explicit Exception(const TResourceString& ARessource);
  Exception(const TResourceString& ARessource, TArgs AArgs);

  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  const char* what() const noexcept override { return FMessage.c_str(); }

  // Raises a copy of this exception with its dynamic class.
  [[noreturn]] virtual void Lever() const { throw *this; }
  virtual Exception* Cloner() const { return new Exception(*this); }

protected:
  std::string FMessage;
};

// Inside an exception class derived from Exception: class record, constructors of
// the parent, and the dynamic raise and copy.
#define KV_EXCEPTION(C, P)                                       \
  KV_CLASSE(C, P)                                                \
  using P::P;                                                    \
  [[noreturn]] void Lever() const override { throw *this; }      \
  ::Exception* Cloner() const override { return new C(*this); }

template <class C>
TObject* KvCreerException(bool)
{
  return new C(std::string());
}

#define KV_EXCEPTION_SIMPLE(C, P) \
  class C : public P              \
  {                               \
    KV_EXCEPTION(C, P)            \
  };

KV_EXCEPTION_SIMPLE(EAbort, Exception)
KV_EXCEPTION_SIMPLE(EListError, Exception)
KV_EXCEPTION_SIMPLE(EStreamError, Exception)
KV_EXCEPTION_SIMPLE(EReadError, EStreamError)
KV_EXCEPTION_SIMPLE(EWriteError, EStreamError)
KV_EXCEPTION_SIMPLE(EFOpenError, EStreamError)
KV_EXCEPTION_SIMPLE(EFCreateError, EStreamError)
KV_EXCEPTION_SIMPLE(ERangeError, Exception)
KV_EXCEPTION_SIMPLE(EIntOverflow, Exception)
KV_EXCEPTION_SIMPLE(EConvertError, Exception)
KV_EXCEPTION_SIMPLE(EEncodingError, Exception)
KV_EXCEPTION_SIMPLE(EInvalidCast, Exception)
KV_EXCEPTION_SIMPLE(EInvalidOperation, Exception)
KV_EXCEPTION_SIMPLE(EArgumentException, Exception)
KV_EXCEPTION_SIMPLE(ENotSupportedException, Exception)
KV_EXCEPTION_SIMPLE(EOutOfMemory, Exception)
KV_EXCEPTION_SIMPLE(EAbstractError, Exception)

// A failed system call: the code is errno (or another system code).
class EOSError : public Exception
{
  KV_EXCEPTION(EOSError, Exception)
  EOSError(std::string AMessage, std::uint32_t ACode) : Exception(std::move(AMessage)), FErrorCode(ACode) {}
  std::uint32_t ErrorCode() const { return FErrorCode; }

private:
  std::uint32_t FErrorCode = 0;
};

KV_RESOURCESTRING(RTLConsts_RS_SReadError, "Erreur de lecture du flux")
KV_RESOURCESTRING(RTLConsts_RS_SWriteError, "Erreur d'écriture dans le flux")
KV_RESOURCESTRING(RTLConsts_RS_SRangeError, "Erreur de vérification d'étendue")
KV_RESOURCESTRING(RTLConsts_RS_SGenericDuplicateItem, "Doublons non autorisés")
KV_RESOURCESTRING(RTLConsts_RS_SGenericItemNotFound, "Elément introuvable")
KV_RESOURCESTRING(RTLConsts_RS_SInvalidCast, "Transtypage incorrect")
KV_RESOURCESTRING(RTLConsts_RS_SNoMappingForUnicode,
                  "Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible")
KV_RESOURCESTRING(RTLConsts_RS_SInvalidFormat, "Format '%s' incorrect ou incompatible avec l'argument")
KV_RESOURCESTRING(RTLConsts_RS_SOutOfMemory, "Mémoire insuffisante")

[[noreturn]] void LeverErreurLecture();   // EReadError "Erreur de lecture du flux"
[[noreturn]] void LeverErreurEcriture();  // EWriteError "Erreur d'écriture dans le flux"
[[noreturn]] void LeverErreurEtendue();   // ERangeError "Erreur de vérification d'étendue"

// The class name of any exception: our class record's, else the demangled C++ type.
std::string NomClasseException(const std::exception& E);
