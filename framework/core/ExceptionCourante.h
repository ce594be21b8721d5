// Describing and reporting the exception being handled, so that a handler which
// carries on still leaves a line saying what it caught.
#pragma once

#include <exception>
#include <string>
#include <string_view>

// "<class> : <message>" for our exceptions and the standard ones, "exception inconnue"
// for anything else; nullptr gives "aucune exception".
std::string DecrireException(std::exception_ptr AException);
// REQUIRES: called inside a catch block (it describes std::current_exception()).
std::string DecrireExceptionCourante();

// One line "<context> (<name>) : <description>" (no parentheses without a name) to the
// system journal, under the program's name. For the journals' own writers, which must
// not report their failures to themselves, and for code that runs when no journal can
// be trusted (finalisation). A file that could not be opened or written (EFCreateError,
// EFOpenError, EWriteError) also reaches the owner's report of failed writes
// (EchecsEcriture.h), once per cause and period. Never raises, not even for want of memory.
// REQUIRES: called inside a catch block.
void SignalerExceptionCouranteJournalSysteme(std::string_view AContexte, std::string_view ANom = {}) noexcept;
// The same line for a given exception.
void SignalerExceptionJournalSysteme(std::exception_ptr AException, std::string_view AContexte,
                                     std::string_view ANom = {}) noexcept;
