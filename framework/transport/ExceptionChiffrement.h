// The exception of every failed cipher, signature or key operation.
#pragma once

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(ExceptionChiffrement_RS_EchecChiffrement, "Échec de l'opération de chiffrement")

class EExceptionChiffrement : public Exception
{
  KV_EXCEPTION(EExceptionChiffrement, Exception)
  // "Échec de l'opération de chiffrement".
  EExceptionChiffrement() : Exception(ExceptionChiffrement_RS_EchecChiffrement) {}
};
