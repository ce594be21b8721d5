// The identity document a program hands its network peers: which application it is
// (product, kind, version, platform, country) and on which machine and session it runs
// (host and DNS domain, session id, effective account, executable, arguments, first
// hardware address, read from the system), with two MD5 digests of the machine. Read
// back with defaults, the namespace compared by URI. The element names are part of the
// exchange with the other programs of the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class IInformationApplication;

KV_ENUM(TypeOptionLancementExecutable, std::uint8_t, OLE_MiseAJour, OLE_AccesParTokenSAV)
using TypeOptionsLancementExecutable = TEnsemble<TypeOptionLancementExecutable>;

// Every element lives in this namespace, the document element carrying it as default.
inline constexpr const char* NAMESPACE_INFO_PROTECTION = "https://www.kovalin.fr/ns/InfoProtection/V1";

// What the machine elements are read from. Each lookup may raise: the four that the
// document reports ("Poste", "IdSessionWindows", "UtilisateurWindows", "AdressesIPLocales")
// then get an "Exception" element in their place.
class ISourceInfoPoste
{
public:
  virtual ~ISourceInfoPoste() = default;
  // Host name, then "." and the DNS domain when there is one.
  virtual std::string NomPoste() = 0;
  virtual std::uint32_t IdSession() = 0;
  virtual std::string Utilisateur() = 0;
  virtual std::string Executable() = 0;
  virtual std::string LigneDeCommande() = 0;
  virtual std::uint32_t IdProcessus() = 0;
  // False when no interface has a hardware address; else AOctets holds its six bytes.
  virtual bool AdresseMac(std::uint8_t (&AOctets)[6]) = 0;
  // IPv4 addresses the host name resolves to, in the resolver's order.
  virtual std::vector<std::string> AdressesIP() = 0;
};

// This process on this machine.
ISourceInfoPoste& SourceInfoPosteSysteme();
std::shared_ptr<ISourceInfoPoste> SourceInfoPosteSystemePartagee();

KV_RESOURCESTRING(UtilitaireInfoProtection_RS_ResolutionTropLongue, "Le nom de la machine n'a pas été résolu à temps.")

class TUtilitaireInfoProtection
{
public:
  TUtilitaireInfoProtection() = delete;

  static TRef<IDOMDocument> ConstruireInfoStd(IInformationApplication* AInfo);
  static TRef<IDOMDocument> ConstruireInfoStd(IInformationApplication* AInfo, ISourceInfoPoste& ASource);
  // The same document, its machine part read on a thread of its own (the host name's
  // resolution may wait for a slow resolver): returned at once, its first use waits for
  // that part at most ADelaiMaxMs; past it the name and the addresses are given as
  // exceptions, the rest as usual. ASource is shared with that thread, which may
  // outlive the document and, still waiting on the resolver, the program's end: it
  // asks ASource for the name and the addresses only, the rest is read at the use.
  static TRef<IDOMDocument> ConstruireInfoStdDifferee(IInformationApplication* AInfo, std::shared_ptr<ISourceInfoPoste> ASource,
                                                      std::int64_t ADelaiMaxMs);
  static TRef<IDOMDocument> ConstruireInfoVide();
  static void EcrireInfoApp(IInformationApplication* AInfo, IDOMDocument* ADocument);
  static void EcrireInfoBlacklistage(IDOMDocument* ADocument);
  static void EcrireInfoBlacklistage(IDOMDocument* ADocument, ISourceInfoPoste& ASource);
  static IDOMNode AjouterNoeudTexte(IDOMDocument* ADocument, IDOMNode AParent, const std::string& ANom,
                                    const std::string& AValeur);
  // REQUIRES: AException is the exception being handled (its class name is written).
  static IDOMNode AjouterNoeudException(IDOMDocument* ADocument, IDOMNode AParent, std::exception_ptr AException,
                                        const std::string& AContexte);
  // Declares the prefix "ip" for the namespace and gives the node selections start from.
  static IDOMNode GetDOMNodeSelect(IDOMDocument* ADocument);
  // The first text of an element named ANom in the namespace.
  static bool TryLireNoeudTexte(IDOMNode ASelection, const std::string& ANom, std::string& AValeur);
  // Never fails on a missing or unknown element: defaults stand in. ADocument may be null.
  static TRef<IInformationApplication> LireInfoApp(IDOMDocument* ADocument, TypeOptionsLancementExecutable& AOptions);
  static bool TryGetIDBlackListage(IDOMDocument* ADocument, TGUID& AIdentifiant);
  static bool TryGetNomPosteEtUtilisateurWindows(IDOMDocument* ADocument, std::string& ATexte);
};

// Makes the peers layer read callers' documents with LireInfoApp (done at the relay's start).
void EnregistrerLecteurInfoProtection();
