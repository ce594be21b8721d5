// The asymmetric operations on a base's secret, as this program reaches them: the main
// server serves them (IServiceChiffrementAsymSecretChiffrementSymetrique) and the client
// below answers each from the main server's answer to the same call. A base is read and
// written in one go, and the main server answers later: an operation whose answer is not
// there yet notes its call and raises "Le secret de la base attend la réponse du serveur
// principal."; the one reading then has it asked (Preparer) and reads again. Remote errors
// pass unchanged, raised where the answer is used. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/transport/Hachage.h"

KV_RESOURCESTRING(GestionChiffrementAsym_RS_BaseSAVPerimee,
                  "La date limite d'accès à cette base client en contexte SAV est dépassée.")
KV_RESOURCESTRING(GestionChiffrementAsym_RS_ReponseAttendue,
                  "Le secret de la base attend la réponse du serveur principal.")

// The support-access period of a base copy has passed.
class EExceptionBaseSAVPerimee : public EExceptionSerialisable
{
  KV_EXCEPTION(EExceptionBaseSAVPerimee, EExceptionSerialisable)
};

KV_RECORD(TypeEmpreinteSha256, KV_CHAMP(TypeEmpreinteSha256, Valeur))
KV_RECORD(TypeEmpreinteSha1, KV_CHAMP(TypeEmpreinteSha1, Valeur))

// Served by the main server; the ciphers travel as TChiffreurAESSerialisable.
class IServiceChiffrementAsymSecretChiffrementSymetrique : public virtual IInterface
{
public:
  KV_INTERFACE("{FC43F1A5-30C6-4527-A794-480C55832211}")
  virtual void DechiffrerBlocClient(std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret,
                                    const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATailleCles,
                                    std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteSha1CertificatLu,
                                    TDateTime& ADateGenerationClesSym, TypeTableauChiffreurs& AChiffreursSymetrique) = 0;
  virtual TBytes ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATailleCles,
                                             std::int32_t ATailleIV, TDateTime ADateFinValidite) = 0;
  virtual TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement,
                                    const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATailleCles,
                                    std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise) = 0;
  // The result is not used.
  virtual TBytes GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                                                    TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement,
                                                    TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise,
                                                    TypeTableauChiffreurs& AChiffreursSymetrique, TBytes& ABlocClient,
                                                    TBytes& ABlocSAV) = 0;
  virtual bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteSha1CertificatActuelle,
                                               TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement) = 0;
  virtual bool EstDansUnContexteEmploye() = 0;
  virtual void DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATailleCles,
                                 std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreursSymetrique) = 0;
};
KV_SERVICE(IServiceChiffrementAsymSecretChiffrementSymetrique, IInterface,
           (DechiffrerBlocClient, "AVersion", "AEmpreinteSecret", "AContenuChiffre", "ATailleCles", "ATailleIV",
            KvSortie("AEmpreinteSha1CertificatLu"), KvSortie("ADateGenerationClesSym"), KvSortie("AChiffreursSymetrique")),
           (ChiffrerBlocSAVDureeLimitee, "AContenuChiffreClient", "ATailleCles", "ATailleIV", "ADateFinValidite"),
           (ChiffrerBlocClient, "AStrategieCertificatChiffrement", "AContenuChiffreClient", "ATailleCles", "ATailleIV",
            "AEmpreinteSha1CertificatUtilise"),
           (GenererSecretChiffrementSymetrique, "ATailleCles", "ATailleIV", "AStrategieCertificatChiffrement",
            KvSortie("AEmpreinteSha1CertificatUtilise"), KvSortie("AChiffreursSymetrique"), KvSortie("ABlocClient"),
            KvSortie("ABlocSAV")),
           (StrategieNecessiteRechiffrement, "AEmpreinteSha1CertificatActuelle", "AStrategieCertificatChiffrement"),
           (EstDansUnContexteEmploye),
           (DechiffrerBlocSAV, "AVersion", "AContenuChiffre", "ATailleCles", "ATailleIV", KvSortie("AChiffreursSymetrique")))

// The side of the asymmetric operations whose answers come later: a read or write of a
// base refused for a missing answer has it asked, then goes again.
class IPreparationChiffrementAsym : public virtual IInterface
{
public:
  KV_INTERFACE("{A6E2C8D4-1F37-4B90-8D5E-3C7A29F0B614}")
  // An operation noted its call since the last preparation.
  virtual bool APreparer() = 0;
  // Asks the main server the noted call; AFin runs later with its failure to be sent
  // (nullptr once the answer, or the main server's error, is kept for the next read).
  virtual void Preparer(std::function<void(std::exception_ptr)> AFin) = 0;
  // The answers kept go (the read that needed them ended).
  virtual void OublierReponses() = 0;
};

// This program never regenerates the secret of a base it opens: the regeneration
// parameters answer "not allowed" without a call.
class TGestionChiffrementAsymSecretChiffrementSymetriqueClient : public TInterfacedObject,
                                                                 public virtual IGestionChiffrementAsymSecretChiffrementSymetrique,
                                                                 public virtual IPreparationChiffrementAsym
{
  KV_CLASSE(TGestionChiffrementAsymSecretChiffrementSymetriqueClient, TInterfacedObject)
  KV_INTERFACES(IGestionChiffrementAsymSecretChiffrementSymetrique, IPreparationChiffrementAsym)
  // ATypeDeClient: what the provider is asked for (the main server's peer).
  TGestionChiffrementAsymSecretChiffrementSymetriqueClient(TRef<IFournisseurInterlocuteur> AFournisseur, std::int32_t ATypeDeClient);

  void GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAgeMaxSecondes) override;
  void GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                                          TypeStrategieCertificatChiffrement AStrategie, TypeEmpreinteSha1& AEmpreinteCertificat,
                                          TypeTableauChiffreurs& AChiffreurs, TBytes& ABlocClient, TBytes& ABlocSAV) override;
  void DechiffrerBlocClient(std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret, const TBytes& AContenuChiffre,
                            const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                            TypeEmpreinteSha1& AEmpreinteCertificatLu, TDateTime& ADateGeneration,
                            TypeTableauChiffreurs& AChiffreurs) override;
  void DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATaillesCles,
                         std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreurs) override;
  TBytes ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATaillesCles,
                                     std::int32_t ATailleIV, TDateTime ADateFinValidite) override;
  // The support block is not sent: the remote operation has no such argument.
  TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie, const TBytes& AContenuChiffreClient, const TBytes& ABlocSAV,
                            const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                            TypeEmpreinteSha1& AEmpreinteCertificat) override;
  bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle, TypeStrategieCertificatChiffrement AStrategie) override;
  bool EstDansUnContexteEmploye() override;

  // IPreparationChiffrementAsym
  bool APreparer() override { return static_cast<bool>(FPreparation); }
  void Preparer(std::function<void(std::exception_ptr)> AFin) override;
  void OublierReponses() override;

private:
  // Asked again for every call: the peer may have changed since the last one.
  TRef<IServiceChiffrementAsymSecretChiffrementSymetrique> Service();
  // The kept answer to the call ACle names (method AMethode with AValeurs, one per parameter,
  // an output's only its place), or the call noted and the read refused.
  template <class R, class C, class... A, class... W>
  auto& Reponse(const std::function<TBytes()>& ACle, R (C::*AMethode)(A...), W&&... AValeurs);

  TRef<IFournisseurInterlocuteur> FFournisseur;
  std::int32_t FTypeDeClient;
  // By the bytes of the method and its values.
  std::map<TBytes, std::shared_ptr<void>> FReponses;
  std::function<void(std::function<void(std::exception_ptr)>)> FPreparation;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};
