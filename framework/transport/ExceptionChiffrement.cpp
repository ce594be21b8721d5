/*
 * Implements EExceptionChiffrement's class support, with KvCreerException as its creator.
 */
#include "framework/transport/ExceptionChiffrement.h"

KV_CLASSE_IMPL_CREABLE(EExceptionChiffrement, &KvCreerException<EExceptionChiffrement>)
