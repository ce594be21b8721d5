/*
 * Builds the XML document that describes an application and the machine it runs on, and reads such
 * documents back. The writing side fills an empty root with the application part, then with the
 * machine part taken from an ISourceInfoPoste, whose failed name, session, account and address
 * lookups become elements instead of stopping the work. A deferred variant starts the two resolver
 * lookups on a detached thread and adds the machine part when the document is first accessed, with
 * a bounded wait. The reading side finds elements by local name and namespace URI and falls back
 * to defaults or returns false when one is missing.
 */
#include "framework/security/UtilitaireInfoProtection.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <pugixml.hpp>

#include "framework/application/EmpreinteMd5.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/Version.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/EnvoiHost.h"

namespace
{
[[noreturn]] void LeverErreurSysteme(const char* AQuoi, int ACode)
{
  // The code comes as an argument because the callers get it in different ways: uname and getsid
  // leave it in errno, while getpwuid_r returns it.
  throw EOSError(std::string(AQuoi) + " : " + MessageErreurSysteme(ACode), static_cast<std::uint32_t>(ACode));
}

std::string NomHote()
{
  utsname u{};
  if (uname(&u) != 0) LeverErreurSysteme("uname", errno);
  return u.nodename;
}

class TSourceInfoPosteSysteme : public ISourceInfoPoste
{
public:
  std::string NomPoste() override
  {
    // The short host name, then the DNS domain the resolver's canonical name gives.
    std::string hote = NomHote();
    // A name that already holds a dot is taken as complete, so the resolver is not asked and
    // cannot delay this case.
    const std::size_t point = hote.find('.');
    if (point != std::string::npos) return hote;
    addrinfo indices{};
    indices.ai_flags = AI_CANONNAME;
    indices.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    // A failed resolution is not an error here: the short name is still a usable answer.
    if (getaddrinfo(hote.c_str(), nullptr, &indices, &liste) != 0 || !liste) return hote;
    // Copied before freeaddrinfo, which releases the memory ai_canonname points to.
    std::string canonique = liste->ai_canonname ? liste->ai_canonname : "";
    freeaddrinfo(liste);
    // The canonical name is kept only when it is the host name followed by a dot and at least one
    // more character. For the host "poste1", "poste1.lan" is accepted, while "poste10.lan" fails
    // on the character after the prefix and an alias such as "serveur.lan" fails the prefix test;
    // both give "poste1".
    if (canonique.size() > hote.size() + 1 && canonique.compare(0, hote.size(), hote) == 0 &&
        canonique[hote.size()] == '.')
      return canonique;
    return hote;
  }

  std::uint32_t IdSession() override
  {
    const pid_t s = getsid(0);
    if (s < 0) LeverErreurSysteme("getsid", errno);
    return static_cast<std::uint32_t>(s);
  }

  std::string Utilisateur() override
  {
    passwd entree{};
    passwd* resultat = nullptr;
    // getpwuid_r puts the strings of the entry in this buffer, so it must live until pw_name has
    // been copied into the returned string.
    std::vector<char> tampon(16384);
    const int r = getpwuid_r(geteuid(), &entree, tampon.data(), tampon.size(), &resultat);
    if (r != 0) LeverErreurSysteme("getpwuid_r", r);
    // A zero return with a null result means that the account has no entry; this gives an empty
    // name, not an exception.
    return resultat ? resultat->pw_name : "";
  }

  std::string Executable() override
  {
    char chemin[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", chemin, sizeof(chemin) - 1);
    return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string();
  }

  std::string LigneDeCommande() override
  {
    // The arguments as the process received them, separated by spaces.
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    // The kernel ends each argument with a zero byte. The trailing ones are removed before the
    // others become spaces, so "prog", "-x" gives "prog -x" without a space at the end. A space
    // inside an argument can no longer be told from a separator.
    std::string brut((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!brut.empty() && brut.back() == '\0') brut.pop_back();
    for (char& c : brut)
      if (c == '\0') c = ' ';
    return brut;
  }

  std::uint32_t IdProcessus() override { return static_cast<std::uint32_t>(getpid()); }

  bool AdresseMac(std::uint8_t (&AOctets)[6]) override
  {
    ifaddrs* liste = nullptr;
    if (getifaddrs(&liste) != 0) return false;
    bool trouve = false;
    for (ifaddrs* i = liste; i && !trouve; i = i->ifa_next)
    {
      // An interface may come without an address, hence the null test before the family is read.
      // AF_PACKET entries are the ones that carry the hardware address; the loopback is left out.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK)) continue;
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
      // AOctets has room for exactly six bytes, so longer or shorter hardware addresses are passed
      // over.
      if (ll->sll_halen != 6) continue;
      bool nul = true;
      for (int k = 0; k < 6; ++k) nul = nul && ll->sll_addr[k] == 0;
      // An all-zero address identifies no card; the search goes on with the next interface.
      if (nul) continue;
      std::memcpy(AOctets, ll->sll_addr, 6);
      trouve = true;
    }
    freeifaddrs(liste);
    return trouve;
  }

  std::vector<std::string> AdressesIP() override
  {
    const std::string hote = NomHote();
    addrinfo indices{};
    // Restricting the query to IPv4 is what makes the cast to sockaddr_in below valid for each
    // result.
    indices.ai_family = AF_INET;
    indices.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    const int r = getaddrinfo(hote.c_str(), nullptr, &indices, &liste);
    if (r != 0)
      throw EOSError("getaddrinfo : " + TexteSystemeEnFrancais([r] { return std::string(::gai_strerror(r)); }, static_cast<std::uint32_t>(r)),
                     static_cast<std::uint32_t>(r));
    std::vector<std::string> adresses;
    for (addrinfo* a = liste; a; a = a->ai_next)
    {
      char texte[INET_ADDRSTRLEN] = {};
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      // An address that cannot be put into text is left out; the others keep their order.
      if (inet_ntop(AF_INET, &v4->sin_addr, texte, sizeof(texte))) adresses.emplace_back(texte);
    }
    freeaddrinfo(liste);
    return adresses;
  }
};

template <class E>
void LireEnum(IDOMNode ASelection, const char* ANom, E& AValeur)
{
  std::string texte;
  std::int64_t v = 0;
  // AValeur changes only when the element exists and its text is a known name of the enumeration.
  // The value the caller set beforehand is therefore the default.
  if (TUtilitaireInfoProtection::TryLireNoeudTexte(ASelection, ANom, texte) && TypeInfo<E>()->ValeurDuNom(texte, v))
    AValeur = static_cast<E>(v);
}

bool EstHexaMajuscule(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Valid only for characters EstHexaMajuscule accepts: 'B' gives 11, but a lower-case 'b' would
// give 43.
int ValeurHexa(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
}  // namespace

ISourceInfoPoste& SourceInfoPosteSysteme()
{
  // Built at the first call and shared by the callers in the process; it holds no data of its own.
  static TSourceInfoPosteSysteme source;
  return source;
}

std::shared_ptr<ISourceInfoPoste> SourceInfoPosteSystemePartagee()
{
  // An object of its own, not the static one: a thread still waiting on the resolver
  // when the process ends holds it while the statics are destroyed.
  return std::make_shared<TSourceInfoPosteSysteme>();
}

TRef<IDOMDocument> TUtilitaireInfoProtection::ConstruireInfoStd(IInformationApplication* AInfo)
{
  return ConstruireInfoStd(AInfo, SourceInfoPosteSysteme());
}

namespace
{
// The two lookups that may wait on the resolver, as the machine part's thread got them:
// a value or what was raised.
struct TResolution
{
  std::string NomPoste;
  std::exception_ptr ErreurNomPoste;
  std::vector<std::string> AdressesIP;
  std::exception_ptr ErreurAdressesIP;
};

// The machine part at its first use: the name and the addresses from the resolution
// (raised as exceptions when it did not end in time), the other lookups, quick, from
// the source itself.
class TSourceApresResolution : public ISourceInfoPoste
{
public:
  // AResolution: nullptr when the wait is over.
  TSourceApresResolution(ISourceInfoPoste& ASource, const TResolution* AResolution)
      : FSource(ASource), FResolution(AResolution)
  {
  }
  std::string NomPoste() override
  {
    // EcrireInfoBlacklistage catches this and writes it as an exception element, so a wait that
    // ran out costs the document this one value and not the rest.
    if (!FResolution) throw Exception(LoadResString(UtilitaireInfoProtection_RS_ResolutionTropLongue));
    if (FResolution->ErreurNomPoste) std::rethrow_exception(FResolution->ErreurNomPoste);
    return FResolution->NomPoste;
  }
  std::uint32_t IdSession() override { return FSource.IdSession(); }
  std::string Utilisateur() override { return FSource.Utilisateur(); }
  std::string Executable() override { return FSource.Executable(); }
  std::string LigneDeCommande() override { return FSource.LigneDeCommande(); }
  std::uint32_t IdProcessus() override { return FSource.IdProcessus(); }
  bool AdresseMac(std::uint8_t (&AOctets)[6]) override { return FSource.AdresseMac(AOctets); }
  std::vector<std::string> AdressesIP() override
  {
    if (!FResolution) throw Exception(LoadResString(UtilitaireInfoProtection_RS_ResolutionTropLongue));
    if (FResolution->ErreurAdressesIP) std::rethrow_exception(FResolution->ErreurAdressesIP);
    return FResolution->AdressesIP;
  }

private:
  // Neither the source nor the resolution is owned: both must outlive this object, as they do in
  // Complet, where it is a local.
  ISourceInfoPoste& FSource;
  const TResolution* FResolution;
};

// The application part at once; the machine part at the first use.
//
// The host name's resolution runs on a detached thread: a resolver that never answers
// must hold neither the first use (bounded wait) nor the program's stop. That thread may
// therefore still run while the process ends and its statics and libraries' exit
// handlers tear down (the digests' library frees its locks then). So it makes the two
// lookups only and touches nothing but the source and the shared state, both of which it
// owns with the document; the document's elements and digests are made at the first
// use, on the user's thread.
class TDocumentInfoProtectionDiffere : public TObjetInterfacable, public virtual IDOMDocument
{
  KV_INTERFACES(IDOMDocument)

public:
  using Heritee = TObjetInterfacable;
  TDocumentInfoProtectionDiffere(IInformationApplication* AInfo, std::shared_ptr<ISourceInfoPoste> ASource,
                                 std::int64_t ADelaiMaxMs)
      : TObjetInterfacable(true),
        FDocument(TUtilitaireInfoProtection::ConstruireInfoVide()),
        FSource(std::move(ASource)),
        FDelaiMaxMs(ADelaiMaxMs),
        FEtat(std::make_shared<TEtat>())
  {
    // Written before the thread starts and on the caller's thread, so AInfo is not needed once the
    // constructor has returned.
    TUtilitaireInfoProtection::EcrireInfoApp(AInfo, FDocument.get());
    // The lambda copies the two shared pointers and not "this": the document may be destroyed
    // while the lookups are still waiting.
    std::thread([etat = FEtat, source = FSource] {
      TResolution resolution;
      // What is raised is written in the document at its use, as the direct making does.
      try
      {
        // Each lookup has its own try block, so a failed name does not prevent the addresses from
        // being read. Nothing may escape from here, since an exception leaving a thread's function
        // ends the program.
        resolution.NomPoste = source->NomPoste();
      }
      catch (...)
      {
        resolution.ErreurNomPoste = std::current_exception();
      }
      try
      {
        resolution.AdressesIP = source->AdressesIP();
      }
      catch (...)
      {
        resolution.ErreurAdressesIP = std::current_exception();
      }
      // The lock is taken only now, after the slow lookups. Held during them, it would keep
      // Complet from returning at its time limit.
      std::lock_guard verrou(etat->Verrou);
      etat->Resolution = std::move(resolution);
      // Set under the lock together with the result, so a waiter that sees Fini also sees the
      // whole resolution.
      etat->Fini = true;
      etat->Condition.notify_all();
    }).detach();
  }

  // Each access to the interface goes through Complet, even setting the selection namespaces. Code
  // added to this class must do the same, or it would show a document without its machine part.
  pugi::xml_document& Document() override { return Complet().Document(); }
  IDOMNode Noeud() override { return Complet().Noeud(); }
  IDOMElement DocumentElement() override { return Complet().DocumentElement(); }
  std::string GetSelectionNamespaces() override { return Complet().GetSelectionNamespaces(); }
  void SetSelectionNamespaces(std::string AValeur) override { Complet().SetSelectionNamespaces(std::move(AValeur)); }

private:
  struct TEtat
  {
    std::mutex Verrou;
    std::condition_variable Condition;
    bool Fini = false;
    TResolution Resolution;
  };

  IDOMDocument& Complet()
  {
    // FComplet is not covered by the mutex, which protects only the state shared with the thread.
    // The first use must therefore not be made by two threads at once.
    if (FComplet) return *FDocument;
    // Set before the work, so that an exception on the way does not make the next use append the
    // machine elements a second time.
    FComplet = true;
    TResolution resolution;
    bool fini;
    {
      std::unique_lock verrou(FEtat->Verrou);
      // A negative limit counts as zero, which still accepts a result that is already there. The
      // predicate covers a thread that finished before the wait began as well as spurious
      // wake-ups.
      fini = FEtat->Condition.wait_for(verrou, std::chrono::milliseconds(std::max<std::int64_t>(FDelaiMaxMs, 0)),
                                       [this] { return FEtat->Fini; });
      // Moving is enough because this code runs once per document. On a timeout the state is left
      // alone, since the thread may still write to it.
      if (fini) resolution = std::move(FEtat->Resolution);
    }
    // With a limit of 2000 ms and a resolver that takes 5 s, fini is false and the null pointer
    // makes both resolver values raise. The other lookups go to FSource on this thread, possibly
    // while the detached one is still inside it, so a source must bear that.
    TSourceApresResolution source(*FSource, fini ? &resolution : nullptr);
    TUtilitaireInfoProtection::EcrireInfoBlacklistage(FDocument.get(), source);
    return *FDocument;
  }

  TRef<IDOMDocument> FDocument;
  std::shared_ptr<ISourceInfoPoste> FSource;
  std::int64_t FDelaiMaxMs;
  std::shared_ptr<TEtat> FEtat;
  bool FComplet = false;
};
}  // namespace

TRef<IDOMDocument> TUtilitaireInfoProtection::ConstruireInfoStdDifferee(IInformationApplication* AInfo,
                                                                        std::shared_ptr<ISourceInfoPoste> ASource,
                                                                        std::int64_t ADelaiMaxMs)
{
  // ASource must not be null: the new thread calls it at once.
  return TRef<IDOMDocument>(NouveauRef<TDocumentInfoProtectionDiffere>(AInfo, std::move(ASource), ADelaiMaxMs).get());
}

TRef<IDOMDocument> TUtilitaireInfoProtection::ConstruireInfoStd(IInformationApplication* AInfo,
                                                                ISourceInfoPoste& ASource)
{
  TRef<IDOMDocument> document = ConstruireInfoVide();
  EcrireInfoApp(AInfo, document.get());
  EcrireInfoBlacklistage(document.get(), ASource);
  return document;
}

TRef<IDOMDocument> TUtilitaireInfoProtection::ConstruireInfoVide()
{
  TRef<IDOMDocument> document = CreerDocumentDom();
  pugi::xml_node racine = document->Document().append_child("InfoProtection");
  // pugixml keeps this as an ordinary attribute, but its namespace-uri() uses it, so the
  // unprefixed elements added below the root are found in the namespace.
  racine.append_attribute("xmlns") = NAMESPACE_INFO_PROTECTION;
  return document;
}

void TUtilitaireInfoProtection::EcrireInfoApp(IInformationApplication* AInfo, IDOMDocument* ADocument)
{
  IDOMNode racine = ADocument->DocumentElement();
  AjouterNoeudTexte(ADocument, racine, "IDProduit", AInfo->CodeProduit());
  AjouterNoeudTexte(ADocument, racine, "Produit", NomValeurEnum(AInfo->Produit()));
  AjouterNoeudTexte(ADocument, racine, "Module", NomValeurEnum(AInfo->GenreApplication()));
  const TypeVersion version = AInfo->Version();
  // Without numbers there is no "Version" element at all. Version 4.2.10 gives one holding three
  // "Numero" elements, in that order, which LireInfoApp relies on.
  if (!version.Numeros.empty())
  {
    IDOMNode noeud = racine.append_child("Version");
    for (const std::uint32_t numero : version.Numeros) AjouterNoeudTexte(ADocument, noeud, "Numero", std::to_string(numero));
  }
  AjouterNoeudTexte(ADocument, racine, "Plateforme", NomValeurEnum(AInfo->Plateforme()));
  AjouterNoeudTexte(ADocument, racine, "Pays", NomValeurEnum(AInfo->PaysDistribution()));
}

void TUtilitaireInfoProtection::EcrireInfoBlacklistage(IDOMDocument* ADocument)
{
  EcrireInfoBlacklistage(ADocument, SourceInfoPosteSysteme());
}

// Besides writing the elements, collects the text of the two digests in t. With the name, the
// account and a hardware address found, t ends as "|poste1|compte|00:1a:2b:3c:4d:5e". The order
// and the separators are part of the digests: changing them gives the same machine another
// identifier.
void TUtilitaireInfoProtection::EcrireInfoBlacklistage(IDOMDocument* ADocument, ISourceInfoPoste& ASource)
{
  IDOMNode racine = ADocument->DocumentElement();
  const auto texteSiNonVide = [&](const char* ANom, const std::string& AValeur) {
    if (!AValeur.empty()) AjouterNoeudTexte(ADocument, racine, ANom, AValeur);
  };
  std::string t;
  try
  {
    const std::string poste = ASource.NomPoste();
    // Reached only when the lookup succeeded. If it raised, t stays empty and the digests are made
    // from the remaining parts, so they differ from those of a run where the name was found.
    t = "|" + poste;
    texteSiNonVide("Poste", poste);
  }
  catch (const std::exception&)
  {
    AjouterNoeudException(ADocument, racine, std::current_exception(), "Poste");
  }
  try
  {
    texteSiNonVide("IdSessionWindows", std::to_string(ASource.IdSession()));
  }
  catch (const std::exception&)
  {
    AjouterNoeudException(ADocument, racine, std::current_exception(), "IdSessionWindows");
  }
  try
  {
    const std::string utilisateur = ASource.Utilisateur();
    // The separator is added even for an empty account name, although texteSiNonVide then writes
    // no element.
    t += "|" + utilisateur;
    texteSiNonVide("UtilisateurWindows", utilisateur);
  }
  catch (const std::exception&)
  {
    AjouterNoeudException(ADocument, racine, std::current_exception(), "UtilisateurWindows");
  }
  // These three are written even when empty, and an exception from them or from AdresseMac goes to
  // the caller instead of becoming an element.
  AjouterNoeudTexte(ADocument, racine, "Executable", ASource.Executable());
  AjouterNoeudTexte(ADocument, racine, "LigneDeCommande", ASource.LigneDeCommande());
  AjouterNoeudTexte(ADocument, racine, "ProcessID", std::to_string(ASource.IdProcessus()));
  // Taken before the hardware address is added, so "IDAffaibli" depends on the name and the
  // account alone and stays the same when the network card changes, while "IDBlacklistage" does
  // not.
  const std::string w = t;
  std::uint8_t mac[6] = {};
  if (ASource.AdresseMac(mac))
  {
    // Six pairs of digits and five colons make 17 characters, plus the terminating zero. The
    // digits are lower-case and padded, so the byte 10 gives "0a".
    char texte[18];
    std::snprintf(texte, sizeof(texte), "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    AjouterNoeudTexte(ADocument, racine, "PremiereAdresseMac", texte);
    t += std::string("|") + texte;
  }
  try
  {
    std::string adresses;
    // The separator goes before each address but the first. The addresses are not added to t, so a
    // new network address leaves both digests as they were.
    for (const std::string& a : ASource.AdressesIP()) adresses += (adresses.empty() ? "" : ", ") + a;
    texteSiNonVide("AdressesIPLocales", adresses);
  }
  catch (const std::exception&)
  {
    AjouterNoeudException(ADocument, racine, std::current_exception(), "AdressesIPLocales");
  }
  // When both the name and the account raised, w is empty and "IDAffaibli" is left out, but a
  // hardware address alone still gives "IDBlacklistage".
  if (!t.empty()) AjouterNoeudTexte(ADocument, racine, "IDBlacklistage", EmpreinteMd5Hexa(t));
  if (!w.empty()) AjouterNoeudTexte(ADocument, racine, "IDAffaibli", EmpreinteMd5Hexa(w));
}

IDOMNode TUtilitaireInfoProtection::AjouterNoeudTexte(IDOMDocument* ADocument, IDOMNode AParent,
                                                      const std::string& ANom, const std::string& AValeur)
{
  // Unprefixed: the document element's default namespace covers it.
  if (!EstNomXmlValide(ANom)) throw EDOMError(DomXml_RS_NomIncorrect_S, {ANom});
  if (!AParent) throw EDOMError(DomXml_RS_NoeudNil);
  (void)ADocument;
  IDOMNode noeud = AParent.append_child(ANom.c_str());
  // The text node is added even for an empty value, so TryLireNoeudTexte on this document in
  // memory succeeds with an empty text. The value goes in raw; pugixml escapes it when the
  // document is saved.
  noeud.append_child(pugi::node_pcdata).set_value(AValeur.c_str());
  return noeud;
}

IDOMNode TUtilitaireInfoProtection::AjouterNoeudException(IDOMDocument* ADocument, IDOMNode AParent,
                                                          std::exception_ptr AException, const std::string& AContexte)
{
  std::string message;
  std::string classe = "Exception";
  try
  {
    // Rethrowing is the way to find the type behind an exception_ptr. Exception is caught first
    // because it knows its own class name; other standard exceptions keep the general name
    // "Exception". Anything else would leave this method.
    std::rethrow_exception(AException);
  }
  catch (const Exception& E)
  {
    message = E.Message();
    classe = E.ClassName();
  }
  catch (const std::exception& E)
  {
    message = E.what();
  }
  IDOMNode noeud = AjouterNoeudTexte(ADocument, AParent, "Exception", message);
  noeud.append_attribute("Classe") = classe.c_str();
  noeud.append_attribute("Contexte") = AContexte.c_str();
  return noeud;
}

IDOMNode TUtilitaireInfoProtection::GetDOMNodeSelect(IDOMDocument* ADocument)
{
  // On a deferred document this call is already a first use and may wait for the machine part.
  // ADocument must not be null; the readers that accept null test it before coming here.
  ADocument->SetSelectionNamespaces(std::string("xmlns:ip=\"") + NAMESPACE_INFO_PROTECTION + "\"");
  return ADocument->Noeud();
}

bool TUtilitaireInfoProtection::TryLireNoeudTexte(IDOMNode ASelection, const std::string& ANom, std::string& AValeur)
{
  // pugixml matches prefixes literally: the namespace is compared by its URI instead,
  // and the name goes in as a variable.
  AValeur.clear();
  pugi::xpath_variable_set variables;
  variables.set("nom", ANom.c_str());
  variables.set("ns", NAMESPACE_INFO_PROTECTION);
  // The path starts with "//", so it searches the whole document and ASelection only tells which
  // one. The first match in document order wins. An element without a text node counts as missing,
  // which is the case for an empty element after parsing.
  const pugi::xpath_node n =
      ASelection.select_node("//*[local-name()=$nom and namespace-uri()=$ns]/text()", &variables);
  if (!n) return false;
  AValeur = n.node().value();
  return true;
}

TRef<IInformationApplication> TUtilitaireInfoProtection::LireInfoApp(IDOMDocument* ADocument,
                                                                     TypeOptionsLancementExecutable& AOptions)
{
  AOptions = {};
  std::string code;
  TypeProduitKovalin produit{};
  // These initial values are the defaults that LireEnum leaves in place, and the result is built
  // from them alone when ADocument is null.
  TypeGenreApplicationKovalin genre = TypeGenreApplicationKovalin::GAI_Indefini;
  TypePlateforme plateforme{};
  TypePaysDistribution pays{};
  std::vector<std::uint32_t> numeros;
  if (ADocument)
  {
    const IDOMNode selection = GetDOMNodeSelect(ADocument);
    TryLireNoeudTexte(selection, "IDProduit", code);
    LireEnum(selection, "Produit", produit);
    LireEnum(selection, "Module", genre);
    LireEnum(selection, "Plateforme", plateforme);
    LireEnum(selection, "Pays", pays);
    pugi::xpath_variable_set variables;
    variables.set("ns", NAMESPACE_INFO_PROTECTION);
    for (const pugi::xpath_node& n : selection.select_nodes(
             "//*[local-name()='Version' and namespace-uri()=$ns]/*[local-name()='Numero' and namespace-uri()=$ns]/text()",
             &variables))
    {
      const std::string texte = n.node().value();
      std::uint32_t v = 0;
      // 4294967295, the largest value that fits, has ten digits. A longer text is refused here
      // already, so it does not matter that cumul may wrap in the loop below.
      bool chiffres = !texte.empty() && texte.size() <= 10;
      std::uint64_t cumul = 0;
      for (char c : texte)
      {
        if (c < '0' || c > '9')
        {
          chiffres = false;
          break;
        }
        cumul = cumul * 10 + static_cast<std::uint64_t>(c - '0');
      }
      // A number that cannot be read counts as 0 instead of being dropped, so the following ones
      // keep their position: "4", "x", "10" gives 4, 0, 10. 4294967296 passes the length test but
      // is too large and gives 0 too.
      if (chiffres && cumul <= 0xFFFFFFFFu) v = static_cast<std::uint32_t>(cumul);
      numeros.push_back(v);
    }
    std::string ligne;
    if (TryLireNoeudTexte(selection, "LigneDeCommande", ligne))
    {
      // A case-sensitive search in the joined command line; both options may be set at once, and
      // neither is when the element is missing.
      if (ligne.find("-SAV") != std::string::npos) AOptions.Inclure(TypeOptionLancementExecutable::OLE_AccesParTokenSAV);
      if (ligne.find("-MAJ") != std::string::npos) AOptions.Inclure(TypeOptionLancementExecutable::OLE_MiseAJour);
    }
  }
  return NouveauRef<TInformationApplication>(code, produit, genre, TypeVersion(numeros), plateforme, pays, SEN_Aucune);
}

bool TUtilitaireInfoProtection::TryGetIDBlackListage(IDOMDocument* ADocument, TGUID& AIdentifiant)
{
  if (!ADocument) return false;
  std::string texte;
  // The exact length makes the index 2 * i + 1, at most 31, valid in the loop.
  if (!TryLireNoeudTexte(GetDOMNodeSelect(ADocument), "IDBlacklistage", texte) || texte.size() != 32) return false;
  std::uint8_t octets[16];
  for (std::size_t i = 0; i < 16; ++i)
  {
    const char h = texte[2 * i];
    const char l = texte[2 * i + 1];
    // Lower-case digits are refused, as ValeurHexa requires. AIdentifiant is written only after
    // the loop, so it is unchanged whenever the result is false.
    if (!EstHexaMajuscule(h) || !EstHexaMajuscule(l)) return false;
    // The first digit of a pair is the high half: "4B" gives 4 * 16 + 11 = 75.
    octets[i] = static_cast<std::uint8_t>(ValeurHexa(h) * 16 + ValeurHexa(l));
  }
  AIdentifiant = TGUID::DepuisOctets(octets);
  return true;
}

bool TUtilitaireInfoProtection::TryGetNomPosteEtUtilisateurWindows(IDOMDocument* ADocument, std::string& ATexte)
{
  ATexte.clear();
  if (!ADocument) return false;
  const IDOMNode selection = GetDOMNodeSelect(ADocument);
  std::string poste;
  std::string utilisateur;
  // Both are needed. A name or an account that was empty or raised when the document was written
  // has no element of its own, so the result is false and ATexte stays empty. Otherwise it reads
  // like "poste1.lan / compte".
  if (!TryLireNoeudTexte(selection, "Poste", poste) || !TryLireNoeudTexte(selection, "UtilisateurWindows", utilisateur))
    return false;
  ATexte = poste + " / " + utilisateur;
  return true;
}

void EnregistrerLecteurInfoProtection()
{
  // The peers layer has its own option type, so the two options are carried over one by one; an
  // option added to the executable's type reaches the peers only with a line here. A null document
  // is accepted, as LireInfoApp handles it.
  EnregistrerLecteurInfoApp([](IDOMDocument* ADocument, TypeOptionsLancement& AOptions) {
    TypeOptionsLancementExecutable options;
    TRef<IInformationApplication> info = TUtilitaireInfoProtection::LireInfoApp(ADocument, options);
    AOptions = {};
    if (options.Contient(TypeOptionLancementExecutable::OLE_MiseAJour)) AOptions.Inclure(TypeOptionLancement::OL_MiseAJour);
    if (options.Contient(TypeOptionLancementExecutable::OLE_AccesParTokenSAV))
      AOptions.Inclure(TypeOptionLancement::OL_AccesParTokenSAV);
    return info;
  });
}
