// The host's HTTP server configuration: URL reservations (which accounts may listen
// on a URL prefix, an SDDL text) and certificate bindings (which certificate serves
// HTTPS on an address and port, or a host name and port). This system has no such
// machine-wide service: the lists are always empty and every change raises the
// message that sends the user to a Windows machine. What does not depend on the
// service is real: the display texts of a binding, the display order of
// reservations, the readable text of an SDDL (accounts by their SID text, aliases such
// as "BU" given as "S-1-5-32-545"; an unreadable text gives an empty description) and
// the check of a port's bindings. Main thread only.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Hachage.h"
#include "framework/transport/Type_UrlDecomposee.h"

KV_RESOURCESTRING(AdminConfigHttp_RS_ServiceAbsent,
                  "Le service de configuration du serveur HTTP n'est pas disponible sur ce système.")
KV_RESOURCESTRING(AdminConfigHttp_RS_AucuneLiaisonPort_D, "Aucune liaison avec un certificat n'a été définie pour le port %d.")
KV_RESOURCESTRING(AdminConfigHttp_RS_LiaisonInvalide_SSS, "La liaison pour %0:s:%1:s est invalide : %2:s")
KV_RESOURCESTRING(AdminConfigHttp_RS_CertificatIntrouvable_S, "Certificat introuvable %s")
KV_RESOURCESTRING(AdminConfigHttp_RS_MasqueIPv4, "Masque réseau IP v4 :")
KV_RESOURCESTRING(AdminConfigHttp_RS_DefautIPv4, "Hôte par défaut pour IP v4")
KV_RESOURCESTRING(AdminConfigHttp_RS_DefautIPv6, "Hôte par défaut pour IP v6")
KV_RESOURCESTRING(AdminConfigHttp_RS_MasqueIPv6, "Masque réseau IP v6 :")
KV_RESOURCESTRING(AdminConfigHttp_RS_Masque, "Masque réseau :")
KV_RESOURCESTRING(AdminConfigHttp_RS_MasqueInvalide, "Masque réseau invalide")
KV_RESOURCESTRING(AdminConfigHttp_RS_AucunDroit, "Aucun droit")
KV_RESOURCESTRING(AdminConfigHttp_RS_DroitsIllimites, "Droits illimités")
KV_RESOURCESTRING(AdminConfigHttp_RS_TypeInconnu, "Type inconnu")
KV_RESOURCESTRING(AdminConfigHttp_RS_MasqueInconnu, "Masque inconnu")
KV_RESOURCESTRING(AdminConfigHttp_RS_PeutLire_S, "%s peut lire")
KV_RESOURCESTRING(AdminConfigHttp_RS_NePeutPasLire_S, "%s ne peut pas lire")
KV_RESOURCESTRING(AdminConfigHttp_RS_PeutDeleguer_S, "%s peut déléguer")
KV_RESOURCESTRING(AdminConfigHttp_RS_NePeutPasDeleguer_S, "%s ne peut pas déléguer")
KV_RESOURCESTRING(AdminConfigHttp_RS_PeutEcouter_S, "%s peut écouter")
KV_RESOURCESTRING(AdminConfigHttp_RS_NePeutPasEcouter_S, "%s ne peut pas écouter")
KV_RESOURCESTRING(AdminConfigHttp_RS_PeutTout_S, "%s peut écouter et déléguer")
KV_RESOURCESTRING(AdminConfigHttp_RS_NePeutRien_S, "%s ne peut ni écouter, ni déléguer")
KV_RESOURCESTRING(AdminConfigHttp_RS_Sddl_S, "SDDL : %s")

struct TypeReservationUrl
{
  std::string PrefixeUrl;  // as stored, with its trailing "/"
  std::string Sddl;
  TypeUrlDecomposee PrefixeUrlDecompose;  // all empty when the prefix is no URL

  // The prefix and its SDDL, the prefix parsed.
  static TypeReservationUrl Create(const std::string& APrefixeUrl, const std::string& ASddl);
};

struct TypeLiaisonCertificat
{
  sockaddr_storage MasqueReseau{};  // IPv4 or IPv6 address and port; 0.0.0.0 or :: for every address
  std::string Hote;                 // host name of a name (SNI) binding; empty for an address binding
  TypeEmpreinteSha1 Sha1Certificat;
  TGUID AppId;
  std::string NomMagasin;  // machine store; empty means "MY"
  // Computed by MajChampsCalcules.
  std::string StrHote;
  std::string StrPortTcp;
  std::string ObjetCertificat;

  // The display texts; the certificate is looked up in the machine's store (raises
  // when that store cannot be opened).
  void MajChampsCalcules();
};

class TComparateurReservationsUrl
{
public:
  // HTTPS first; host "+" first, then named hosts (user locale, case-sensitive), "*"
  // last; port ascending; then path and the rest.
  static int Compare(const TypeReservationUrl& AGauche, const TypeReservationUrl& ADroite);
};

class TAdminConfigHttp : public TObject
{
  KV_CLASSE(TAdminConfigHttp, TObject)
  TAdminConfigHttp();

  void CreerReservation(const TypeReservationUrl& AReservation);
  void SupprimerReservation(const TypeReservationUrl& AReservation);
  std::vector<TypeReservationUrl> ListerReservationsUrl();
  static void TrierListeReservationsUrl(std::vector<TypeReservationUrl>& AListe);
  void CreerLiaisonCertificat(const TypeLiaisonCertificat& ALiaison);
  void SupprimerLiaisonCertificat(const TypeLiaisonCertificat& ALiaison);
  std::vector<TypeLiaisonCertificat> ListerLiaisonsCertificats();
  // Every binding of the port must pass the server-certificate test; the first that
  // fails raises with its host and port, no binding raises too.
  void VerifierLiaisonsCertificatsAveclePort(std::uint16_t APortTcp);
  // One line per entry of the SDDL's access list; accounts by SID text. Never raises:
  // a text it cannot read gives an empty description.
  static std::string SddlEnClair(const std::string& ASddl, bool AAvecSddl);
  static std::vector<std::string> DroitsEnClair(const std::vector<TypeReservationUrl>& AReservations, bool AAvecSddl);
  bool ChercherReservationParPrefixe(TypeReservationUrl& AReservation);
  bool PrefixeUrlDejaReserve(const std::string& APrefixe);

  bool SocketsDemarres() const { return FWSAStartupOk; }
  bool HttpInitialise() const { return FHttpInitializeOk; }
  bool SupporteSni() const { return FSupporteSni; }
  bool IpV4Actif() const { return FIpV4Actif; }
  bool IpV6Actif() const { return FIpV6Actif; }
  bool AccesRefuse() const { return FAccesRefuse; }
  bool SansSupportHttpApi() const { return FSansSupportHttpApi; }

private:
  [[noreturn]] void LeverServiceAbsent() const;

  bool FWSAStartupOk = false;
  bool FHttpInitializeOk = false;
  bool FSupporteSni = false;
  bool FIpV4Actif = false;
  bool FIpV6Actif = false;
  bool FAccesRefuse = false;
  bool FSansSupportHttpApi = true;
};
