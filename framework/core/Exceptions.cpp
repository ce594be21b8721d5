/*
 * Ties the exception classes to their creation functions, builds their messages and provides the
 * short raising helpers for stream and range errors. A resource text is loaded and formatted while
 * the exception is constructed, so the object carries its finished message. Exceptions from
 * outside the framework get their name from the C++ ABI demangler.
 */
#include "framework/core/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// The creation function gives a heap object with an empty message; an EOSError made this way
// starts with error code 0.
KV_CLASSE_IMPL_CREABLE(Exception, &KvCreerException<Exception>)
KV_CLASSE_IMPL_CREABLE(EAbort, &KvCreerException<EAbort>)
KV_CLASSE_IMPL_CREABLE(EListError, &KvCreerException<EListError>)
KV_CLASSE_IMPL_CREABLE(EStreamError, &KvCreerException<EStreamError>)
KV_CLASSE_IMPL_CREABLE(EReadError, &KvCreerException<EReadError>)
KV_CLASSE_IMPL_CREABLE(EWriteError, &KvCreerException<EWriteError>)
KV_CLASSE_IMPL_CREABLE(EFOpenError, &KvCreerException<EFOpenError>)
KV_CLASSE_IMPL_CREABLE(EFCreateError, &KvCreerException<EFCreateError>)
KV_CLASSE_IMPL_CREABLE(ERangeError, &KvCreerException<ERangeError>)
KV_CLASSE_IMPL_CREABLE(EIntOverflow, &KvCreerException<EIntOverflow>)
KV_CLASSE_IMPL_CREABLE(EConvertError, &KvCreerException<EConvertError>)
KV_CLASSE_IMPL_CREABLE(EEncodingError, &KvCreerException<EEncodingError>)
KV_CLASSE_IMPL_CREABLE(EInvalidCast, &KvCreerException<EInvalidCast>)
KV_CLASSE_IMPL_CREABLE(EInvalidOperation, &KvCreerException<EInvalidOperation>)
KV_CLASSE_IMPL_CREABLE(EArgumentException, &KvCreerException<EArgumentException>)
KV_CLASSE_IMPL_CREABLE(ENotSupportedException, &KvCreerException<ENotSupportedException>)
KV_CLASSE_IMPL_CREABLE(EOutOfMemory, &KvCreerException<EOutOfMemory>)
KV_CLASSE_IMPL_CREABLE(EAbstractError, &KvCreerException<EAbstractError>)
KV_CLASSE_IMPL_CREABLE(EOSError, &KvCreerException<EOSError>)

Exception::Exception(std::string_view AFormat, TArgs AArgs) : FMessage(Format(AFormat, AArgs)) {}

// The text does not go through Format here, so a '%' in it stays an ordinary character.
Exception::Exception(const TResourceString& ARessource) : FMessage(LoadResString(ARessource)) {}

Exception::Exception(const TResourceString& ARessource, TArgs AArgs)
    : FMessage(Format(LoadResString(ARessource), AArgs))
{
}

void LeverErreurLecture() { throw EReadError(RTLConsts_RS_SReadError); }
void LeverErreurEcriture() { throw EWriteError(RTLConsts_RS_SWriteError); }
void LeverErreurEtendue() { throw ERangeError(RTLConsts_RS_SRangeError); }

std::string NomClasseException(const std::exception& E)
{
  if (auto* e = dynamic_cast<const Exception*>(&E)) return e->ClassName();
  const char* brut = typeid(E).name();
  int statut = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it fails
  // the pointer is null and the mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> nom(abi::__cxa_demangle(brut, nullptr, nullptr, &statut), std::free);
  return statut == 0 && nom ? std::string(nom.get()) : std::string(brut);
}
