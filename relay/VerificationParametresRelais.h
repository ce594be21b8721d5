// The relay's settings files as the operator wrote them, checked before any part of the
// relay reads or writes them: a value the relay cannot use (a port that is no port, a
// listening address that is none, a Boolean that is none, a group that is no multicast
// address, a node version it does not
// read, a node written twice) stops the start (status 78) with the file, the node and its
// line named and the file untouched; a node the relay does not know (a misspelt
// PARAMETRESSERVICENT) is named to the operator, not silently skipped. The start and
// `ponteral --verifier` run the same checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/RotationFichiers.h"

KV_RESOURCESTRING(VerificationParametresRelais_RS_NoeudEnDouble_SSDD, "Nœud « %s » en double dans %s (lignes %d et %d)")
KV_RESOURCESTRING(VerificationParametresRelais_RS_VersionNonLue_D,
                  "n'est pas une version que le relais lit (il lit la version %d)")
KV_RESOURCESTRING(VerificationParametresRelais_RS_PasUnBooleen, "n'est pas une valeur booléenne (true, false, 1 ou 0)")
KV_RESOURCESTRING(VerificationParametresRelais_RS_PasUnGroupeV4, "n'est pas une adresse de groupe multicast IPv4")
KV_RESOURCESTRING(VerificationParametresRelais_RS_PasUnGroupeV6, "n'est pas une adresse de groupe multicast IPv6")
KV_RESOURCESTRING(VerificationParametresRelais_RS_Ligne_D, " (ligne %d)")
KV_RESOURCESTRING(VerificationParametresRelais_RS_NoeudsInconnus_DSS, "%d nœuds inconnus dans %s : %s : ignorés")
KV_RESOURCESTRING(VerificationParametresRelais_RS_NoeudInconnuLigne_SD, "« %s » (ligne %d)")
KV_RESOURCESTRING(VerificationParametresRelais_RS_EtAutres_D, " et %d autres")

// What the check of one file found: every value a start refuses, each with its line, in
// the order a start meets them (the start stops on the first, `--verifier` names them
// all), and the warnings to give, the nodes the relay does not know said in one.
struct TypeVerificationParametres
{
  std::vector<std::string> Refus;
  std::vector<std::string> Avertissements;
};

// The main file ("config.xcfg"): the nodes the relay does not know are looked for at the
// root and inside the two nodes the operator writes by hand. ATexte: the file as read, for
// the lines. Linear in the file's size, however many nodes it holds.
TypeVerificationParametres VerifierParametresRelais(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte);

// The program's own file ("ponteral.xcfg") and the company's: a node twice at the root, the
// administration listener's port.
TypeVerificationParametres VerifierParametresAdministration(IDOMElement ARacine, const std::string& AFichier,
                                                            std::string_view ATexte);

// The first refusal of AVerification raised as EParametresIncorrects, when there is one.
void RefuserSiIncorrect(const TypeVerificationParametres& AVerification);

// The size past which the relay's traces rotate and how many older copies stay:
// Journaux/TailleMaximaleTracesKo (KiB) and Journaux/NombreTracesConservees, the defaults
// when absent. EParametresIncorrects for a value that is no number in range.
TypeRotationFichiers LireRotationTraces(IDOMElement ARacine, const std::string& AFichier);
