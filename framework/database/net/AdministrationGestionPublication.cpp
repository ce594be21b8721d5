/*
 * Registers the exception for a failed putting in service as a creatable class.
 */
#include "framework/database/net/AdministrationGestionPublication.h"

#include "framework/core/Serialisation.h"

KV_CLASSE_IMPL_CREABLE(EExceptionGestionPublication, &KvCreerException<EExceptionGestionPublication>)
KV_DECLARER_META_INFO(EExceptionGestionPublication)
