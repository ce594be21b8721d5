/*
 * Turns URL reservations and certificate bindings into display text, orders them and checks them,
 * while operations on the service itself end in one throwing helper or an empty answer. An access
 * list goes through a small SDDL parser: the text is cut into its "D:" section, then into entries,
 * then into one sentence per entry, and any failure on the way empties the whole description.
 * Sorting relies on the parsed prefix that TypeReservationUrl::Create fills, and the port check
 * relies on the texts that MajChampsCalcules fills, so both must run first.
 */
#include "console/administration/AdminConfigHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "console/administration/TestCertificatServeur.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/I_DroitsWindows.h"
#include "framework/core/SystemeHote.h"
#include "framework/database/TypeListe.h"
#include "framework/transport/CertificatPfx.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TAdminConfigHttp)

namespace
{
// Probes the address family by opening a TCP socket and closing it at once; any failure to open
// counts as absent.
bool FamilleInstallee(int AFamille)
{
  const int s = ::socket(AFamille, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ::close(s);
  return true;
}

// The port is stored in network byte order, hence ntohs: bytes 01 BB give "443". A family other
// than IPv4 and IPv6 gives an empty text.
std::string PortTcp(const sockaddr_storage& AAdresse)
{
  if (AAdresse.ss_family == AF_INET) return std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(&AAdresse)->sin_port));
  if (AAdresse.ss_family == AF_INET6) return std::to_string(ntohs(reinterpret_cast<const sockaddr_in6*>(&AAdresse)->sin6_port));
  return {};
}

// The address is taken by value on purpose: the port is zeroed in the copy and the caller's
// address keeps its own.
std::string AdresseSansPort(sockaddr_storage AAdresse)
{
  if (AAdresse.ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(&AAdresse)->sin_port = 0;
  if (AAdresse.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&AAdresse)->sin6_port = 0;
  return AdresseSocketEnChaine(AAdresse);
}

// Opens the binding's store and searches it by fingerprint. MajChampsCalcules tests the result for
// null, which stands for a certificate that was not found.
TRef<ICertificat> CertificatLiaison(const TypeLiaisonCertificat& ALiaison)
{
  const std::string magasin = ALiaison.NomMagasin.empty() ? "MY" : ALiaison.NomMagasin;
  return OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), magasin, true)->ChercherParEmpreinte(ALiaison.Sha1Certificat);
}

// Host rank: the strong wildcard, named hosts, the weak wildcard.
int RangHote(const std::string& AHote)
{
  if (AHote == "+") return 0;
  if (AHote == "*") return 2;
  return 1;
}

// --- SDDL: the access list of a descriptor text, as the access-check reads it.

struct TypeEntreeAcces
{
  int Type = -1;  // 0 allowed, 1 denied, others unknown
  std::uint32_t Masque = 0;
  std::string Sid;  // SID text
};

// The single exception for text the parser refuses; SddlEnClair catches it and gives an empty
// description.
struct ESddlIlisible : Exception
{
  ESddlIlisible() : Exception(I_DroitsWindows_RS_SddlInvalide_DS, {static_cast<unsigned>(EINVAL), std::string()}) {}
};

const std::map<std::string, std::string>& AliasSid()
{
  static const std::map<std::string, std::string> m = {
      {"AN", "S-1-5-7"},        {"AU", "S-1-5-11"},       {"BA", "S-1-5-32-544"}, {"BG", "S-1-5-32-546"},
      {"BO", "S-1-5-32-551"},   {"BU", "S-1-5-32-545"},   {"CO", "S-1-3-0"},      {"CG", "S-1-3-1"},
      {"ED", "S-1-5-9"},        {"IU", "S-1-5-4"},        {"LS", "S-1-5-19"},     {"NS", "S-1-5-20"},
      {"NU", "S-1-5-2"},        {"OW", "S-1-3-4"},        {"PS", "S-1-5-10"},     {"PU", "S-1-5-32-547"},
      {"RD", "S-1-5-32-555"},   {"RU", "S-1-5-32-554"},   {"SO", "S-1-5-32-549"}, {"SU", "S-1-5-6"},
      {"SY", "S-1-5-18"},       {"WD", "S-1-1-0"},        {"AC", "S-1-15-2-1"},   {"NO", "S-1-5-32-556"},
  };
  return m;
}

// Gives the SID text of an account field: a two-letter alias is translated, a full SID is checked
// for form and returned unchanged. Both tests are case-sensitive.
std::string SidEnTexte(const std::string& ATexte)
{
  if (auto it = AliasSid().find(ATexte); it != AliasSid().end()) return it->second;
  // "S-1-<authority>-<sub>..." with digits only.
  if (ATexte.size() < 5 || ATexte.compare(0, 4, "S-1-") != 0) throw ESddlIlisible();
  // True once the current component has a digit. It refuses empty components: "S-1--5" fails at
  // the second dash and "S-1-5-" at the check after the loop.
  bool chiffre = false;
  for (std::size_t i = 4; i < ATexte.size(); ++i)
  {
    if (ATexte[i] == '-')
    {
      if (!chiffre) throw ESddlIlisible();
      chiffre = false;
    }
    else if (ATexte[i] >= '0' && ATexte[i] <= '9') chiffre = true;
    else throw ESddlIlisible();
  }
  if (!chiffre) throw ESddlIlisible();
  return ATexte;
}

std::uint32_t MasqueDepuisTexte(const std::string& ATexte)
{
  if (ATexte.size() > 2 && (ATexte.compare(0, 2, "0x") == 0 || ATexte.compare(0, 2, "0X") == 0))
  {
    std::size_t fin = 0;
    const unsigned long v = std::stoul(ATexte.substr(2), &fin, 16);
    // stoul stops at the first character that is not hexadecimal, so trailing text has to be
    // caught here: "0x1G" reads one character out of two. With no digit at all stoul throws its
    // own standard exception, which SddlEnClair also catches.
    if (fin != ATexte.size() - 2) throw ESddlIlisible();
    return static_cast<std::uint32_t>(v);
  }
  // These codes overlap with the account aliases: "WD" is a right here and an account in AliasSid.
  // The field's position decides which table is asked, so the two must stay separate.
  static const std::map<std::string, std::uint32_t> droits = {
      {"GA", 0x10000000}, {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000}, {"RC", 0x00020000},
      {"SD", 0x00010000}, {"WD", 0x00040000}, {"WO", 0x00080000}, {"FA", 0x001F01FF}, {"FR", 0x00120089},
      {"FW", 0x00120116}, {"FX", 0x001200A0}, {"KA", 0x000F003F}, {"KR", 0x00020019}, {"KW", 0x00020006},
      {"KX", 0x00020019}, {"CC", 0x00000001}, {"DC", 0x00000002}, {"LC", 0x00000004}, {"SW", 0x00000008},
      {"RP", 0x00000010}, {"WP", 0x00000020}, {"DT", 0x00000040}, {"LO", 0x00000080}, {"CR", 0x00000100},
  };
  if (ATexte.size() % 2 != 0) throw ESddlIlisible();
  std::uint32_t m = 0;
  // Codes follow one another without separator and their bits are merged: "CCDC" gives 0x1 | 0x2 =
  // 0x3. An empty field gives a mask of 0.
  for (std::size_t i = 0; i < ATexte.size(); i += 2)
  {
    auto it = droits.find(ATexte.substr(i, 2));
    if (it == droits.end()) throw ESddlIlisible();
    m |= it->second;
  }
  return m;
}

// Types other than 0 and 1 are accepted here, but DecrireEntree then refuses them, which empties
// the description of the whole list.
int TypeDepuisTexte(const std::string& ATexte)
{
  static const std::map<std::string, int> types = {{"A", 0}, {"D", 1}, {"AU", 2}, {"AL", 3}, {"OA", 5},
                                                   {"OD", 6}, {"OU", 7}, {"OL", 8}, {"ML", 17}};
  auto it = types.find(ATexte);
  if (it == types.end()) throw ESddlIlisible();
  return it->second;
}

std::vector<std::string> Champs(const std::string& ATexte)
{
  // Starting with one field keeps empty ones in place: "A;;GX;;;WD" gives six fields, with "A" at
  // 0, "GX" at 2 and "WD" at 5.
  std::vector<std::string> r(1);
  for (char c : ATexte)
    if (c == ';') r.emplace_back();
    else r.back() += c;
  return r;
}

// The "D:" section: absent (false), null (AEstNulle) or its entries.
bool LireDacl(const std::string& ASddl, bool& AEstNulle, std::vector<TypeEntreeAcces>& AEntrees)
{
  // Sections start at "O:", "G:", "D:" or "S:" outside parentheses.
  std::size_t debut = std::string::npos, fin = ASddl.size();
  // Parenthesis depth, so that letters inside an entry are not taken for the start of a section.
  int profondeur = 0;
  for (std::size_t i = 0; i + 1 < ASddl.size(); ++i)
  {
    const char c = ASddl[i];
    if (c == '(') ++profondeur;
    else if (c == ')') --profondeur;
    else if (profondeur == 0 && ASddl[i + 1] == ':' && (c == 'O' || c == 'G' || c == 'D' || c == 'S'))
    {
      // The end is tested before the start is set, otherwise "D:" would be tested against itself.
      // In "D:(A;;GX;;;BU)S:" the start becomes 2 and the "S" at 14 sets the end, leaving
      // "(A;;GX;;;BU)".
      if (debut != std::string::npos && fin == ASddl.size() && i > debut) fin = i;
      if (c == 'D' && debut == std::string::npos) debut = i + 2;
    }
  }
  if (debut == std::string::npos) return false;
  const std::string dacl = ASddl.substr(debut, fin - debut);
  const std::size_t parenthese = dacl.find('(');
  // What precedes the first parenthesis is the flags; without a parenthesis, substr takes the
  // whole section.
  const std::string drapeaux = dacl.substr(0, parenthese);
  AEstNulle = drapeaux.find("NO_ACCESS_CONTROL") != std::string::npos;
  // A section without entries still counts as present: AEntrees stays empty, and SddlEnClair gives
  // an empty text rather than the "no rights" message.
  if (AEstNulle || parenthese == std::string::npos) return true;
  for (std::size_t i = parenthese; i < dacl.size();)
  {
    // Entries must touch: any character between ")" and the next "(" makes the text unreadable.
    if (dacl[i] != '(') throw ESddlIlisible();
    const std::size_t ferme = dacl.find(')', i);
    if (ferme == std::string::npos) throw ESddlIlisible();
    const std::vector<std::string> champs = Champs(dacl.substr(i + 1, ferme - i - 1));
    // An entry has exactly six fields. Only the type (0), the rights (2) and the account (5) are
    // kept; the others do not show in the description.
    if (champs.size() != 6) throw ESddlIlisible();
    TypeEntreeAcces e;
    e.Type = TypeDepuisTexte(champs[0]);
    e.Masque = MasqueDepuisTexte(champs[2]);
    e.Sid = SidEnTexte(champs[5]);
    AEntrees.push_back(std::move(e));
    i = ferme + 1;
  }
  return true;
}

std::string DecrireEntree(const TypeEntreeAcces& AEntree)
{
  if (AEntree.Type != 0 && AEntree.Type != 1) throw Exception(AdminConfigHttp_RS_TypeInconnu);
  const bool autorise = AEntree.Type == 0;
  const TResourceString* texte = nullptr;
  // The mask must equal one generic right exactly. "GX" gives 0x20000000 and is described as
  // listening, but "GRGX" gives 0xA0000000 and falls to the default, which throws.
  switch (AEntree.Masque)
  {
    case 0x80000000: texte = autorise ? &AdminConfigHttp_RS_PeutLire_S : &AdminConfigHttp_RS_NePeutPasLire_S; break;
    case 0x40000000: texte = autorise ? &AdminConfigHttp_RS_PeutDeleguer_S : &AdminConfigHttp_RS_NePeutPasDeleguer_S; break;
    case 0x20000000: texte = autorise ? &AdminConfigHttp_RS_PeutEcouter_S : &AdminConfigHttp_RS_NePeutPasEcouter_S; break;
    case 0x10000000: texte = autorise ? &AdminConfigHttp_RS_PeutTout_S : &AdminConfigHttp_RS_NePeutRien_S; break;
    default: throw Exception(AdminConfigHttp_RS_MasqueInconnu);
  }
  // No account database to name a SID on this system: its text names the account.
  return Format(LoadResString(*texte), {AEntree.Sid});
}
}  // namespace

TypeReservationUrl TypeReservationUrl::Create(const std::string& APrefixeUrl, const std::string& ASddl)
{
  TypeReservationUrl r;
  r.PrefixeUrl = APrefixeUrl;
  r.Sddl = ASddl;
  // A failed parse may leave some parts filled, so they are all reset; the empty host then ranks
  // with the named hosts in RangHote.
  if (!r.PrefixeUrlDecompose.TrySetUrlComplete(APrefixeUrl)) r.PrefixeUrlDecompose = {};
  return r;
}

void TypeLiaisonCertificat::MajChampsCalcules()
{
  StrPortTcp = PortTcp(MasqueReseau);
  // A host name takes precedence over the address, which is then not formatted at all.
  if (!Hote.empty())
    StrHote = Hote;
  else
    try
    {
      if (MasqueReseau.ss_family == AF_INET)
      {
        // Zero is the same in either byte order, so the address is compared without conversion.
        if (reinterpret_cast<const sockaddr_in*>(&MasqueReseau)->sin_addr.s_addr != 0)
          StrHote = Format("%s %s", {LoadResString(AdminConfigHttp_RS_MasqueIPv4), AdresseSansPort(MasqueReseau)});
        else
          StrHote = LoadResString(AdminConfigHttp_RS_DefautIPv4);
      }
      else if (MasqueReseau.ss_family == AF_INET6)
      {
        const auto& a = reinterpret_cast<const sockaddr_in6*>(&MasqueReseau)->sin6_addr;
        if (IN6_IS_ADDR_UNSPECIFIED(&a))
          StrHote = LoadResString(AdminConfigHttp_RS_DefautIPv6);
        else
          StrHote = Format("%s %s", {LoadResString(AdminConfigHttp_RS_MasqueIPv6), AdresseSansPort(MasqueReseau)});
      }
      else
        StrHote = Format("%s %s", {LoadResString(AdminConfigHttp_RS_Masque), AdresseSocketEnChaine(MasqueReseau)});
    }
    catch (const Exception&)
    {
      // An address that cannot be formatted gets a replacement text, so the binding can still be
      // displayed.
      StrHote = LoadResString(AdminConfigHttp_RS_MasqueInvalide);
    }
  // This is outside the try block: if the store cannot be opened the exception leaves the method,
  // with StrPortTcp and StrHote already set and ObjetCertificat unchanged.
  TRef<ICertificat> c = CertificatLiaison(*this);
  ObjetCertificat = c ? c->NomSujet(CERT_NOM_SIMPLE) : Format(LoadResString(AdminConfigHttp_RS_CertificatIntrouvable_S), {Sha1EnHexa(Sha1Certificat)});
}

// Each criterion decides only when the earlier ones are equal, so HTTPS on "*" still comes before
// HTTP on "+". Zero means that no criterion separates the two.
int TComparateurReservationsUrl::Compare(const TypeReservationUrl& AGauche, const TypeReservationUrl& ADroite)
{
  const TypeUrlDecomposee& g = AGauche.PrefixeUrlDecompose;
  const TypeUrlDecomposee& d = ADroite.PrefixeUrlDecompose;
  if (g.Https != d.Https) return g.Https ? -1 : 1;
  const int rg = RangHote(g.NomServeur), rd = RangHote(d.NomServeur);
  if (rg != rd) return rg < rd ? -1 : 1;
  // Names are compared only for named hosts; ranks 0 and 2 each stand for a single text, so equal
  // ranks there mean equal hosts.
  if (rg == 1)
    if (const int c = ComparerChainesLocaleUtilisateur(g.NomServeur, d.NomServeur); c != 0) return c;
  if (g.PortTcp != d.PortTcp) return g.PortTcp < d.PortTcp ? -1 : 1;
  if (const int c = ComparerChainesLocaleUtilisateur(g.ParamUrl, d.ParamUrl); c != 0) return c;
  return ComparerChainesLocaleUtilisateur(g.ExtraInfo, d.ExtraInfo);
}

TAdminConfigHttp::TAdminConfigHttp()
{
  FSupporteSni = !RestrictionsApiWindows.SansSupportSni;
  FIpV4Actif = FamilleInstallee(AF_INET);
  FIpV6Actif = FamilleInstallee(AF_INET6);
  // No machine-wide HTTP server service exists here, whatever the restrictions say.
  FSansSupportHttpApi = true;
}

void TAdminConfigHttp::LeverServiceAbsent() const { throw Exception(AdminConfigHttp_RS_ServiceAbsent); }

void TAdminConfigHttp::CreerReservation(const TypeReservationUrl&) { LeverServiceAbsent(); }
void TAdminConfigHttp::SupprimerReservation(const TypeReservationUrl&) { LeverServiceAbsent(); }
std::vector<TypeReservationUrl> TAdminConfigHttp::ListerReservationsUrl() { return {}; }

void TAdminConfigHttp::TrierListeReservationsUrl(std::vector<TypeReservationUrl>& AListe)
{
  // The stable sort keeps the incoming order of reservations that compare equal. The strict "< 0"
  // matters, since the algorithm requires that an element never precede itself.
  std::stable_sort(AListe.begin(), AListe.end(), [](const TypeReservationUrl& A, const TypeReservationUrl& B) {
    return TComparateurReservationsUrl::Compare(A, B) < 0;
  });
}

void TAdminConfigHttp::CreerLiaisonCertificat(const TypeLiaisonCertificat&) { LeverServiceAbsent(); }
void TAdminConfigHttp::SupprimerLiaisonCertificat(const TypeLiaisonCertificat&) { LeverServiceAbsent(); }
std::vector<TypeLiaisonCertificat> TAdminConfigHttp::ListerLiaisonsCertificats() { return {}; }

void TAdminConfigHttp::VerifierLiaisonsCertificatsAveclePort(std::uint16_t APortTcp)
{
  const std::string port = std::to_string(APortTcp);
  bool trouve = false;
  // The list is empty on this system, so the loop body does not run and every port ends in the
  // final throw.
  for (auto& liaison : ListerLiaisonsCertificats())
  {
    if (liaison.StrPortTcp != port) continue;
    trouve = true;
    try
    {
      TRef<ICertificat> c = CertificatLiaison(liaison);
      TesterCertificatServeur(c.get());
    }
    catch (Exception& e)
    {
      // Only the message is changed, to add the host and port; the bare throw then passes on the
      // same exception object with its original type.
      e.SetMessage(Format(LoadResString(AdminConfigHttp_RS_LiaisonInvalide_SSS), {liaison.StrHote, liaison.StrPortTcp, e.Message()}));
      throw;
    }
  }
  if (!trouve) throw Exception(AdminConfigHttp_RS_AucuneLiaisonPort_D, {static_cast<int>(APortTcp)});
}

std::string TAdminConfigHttp::SddlEnClair(const std::string& ASddl, bool AAvecSddl)
{
  std::string r;
  try
  {
    // The returned value is not used; an exception from this call leads to the empty description,
    // as one from the parser does.
    CreerDroitsWindows(ASddl, false);
    bool nulle = false;
    std::vector<TypeEntreeAcces> entrees;
    if (!LireDacl(ASddl, nulle, entrees))
      r = LoadResString(AdminConfigHttp_RS_AucunDroit);
    else if (nulle)
      r = LoadResString(AdminConfigHttp_RS_DroitsIllimites);
    else
    {
      std::string lignes;
      for (const auto& e : entrees)
      {
        if (!lignes.empty()) lignes += "\r\n";
        lignes += DecrireEntree(e);
      }
      // Assigned only once all entries are described, so one unknown entry gives no text instead
      // of a partial list.
      r = std::move(lignes);
    }
  }
  catch (const std::exception&)
  {
    // An unreadable descriptor or entry has no description.
    r.clear();
  }
  // Done after the catch, so the raw SDDL is appended even when the description is empty; the
  // result then begins with the two line breaks.
  if (AAvecSddl) r += "\r\n\r\n" + Format(LoadResString(AdminConfigHttp_RS_Sddl_S), {ASddl});
  return r;
}

std::vector<std::string> TAdminConfigHttp::DroitsEnClair(const std::vector<TypeReservationUrl>& AReservations, bool AAvecSddl)
{
  std::vector<std::string> r;
  r.reserve(AReservations.size());
  // One text per reservation in the same order, so that index i of the result describes
  // AReservations[i].
  for (const auto& res : AReservations) r.push_back(SddlEnClair(res.Sddl, AAvecSddl));
  return r;
}

bool TAdminConfigHttp::ChercherReservationParPrefixe(TypeReservationUrl&) { return false; }

// Only the prefix text is filled in for the search, not its parsed form. The search answers false
// here, so no prefix is reported as reserved.
bool TAdminConfigHttp::PrefixeUrlDejaReserve(const std::string& APrefixe)
{
  TypeReservationUrl r;
  r.PrefixeUrl = APrefixe;
  return ChercherReservationParPrefixe(r);
}
