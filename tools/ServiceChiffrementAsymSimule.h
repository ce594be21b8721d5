// A stand-in of the main server's asymmetric service for a base's secret, on RSA key
// pairs made when it starts. A client block is the SHA-1 of the public key that
// enciphered it, then RSA-OAEP of (Float64 generation date, each key then its vector);
// a support block is the same under the support key pair, with the end of validity in
// place of the date. Former key pairs stay readable after NouveauCertificat.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/peers/ServiceInvocable.h"

struct evp_pkey_st;

class TServiceChiffrementAsymSimule : public TServiceInvocable, public virtual IServiceChiffrementAsymSecretChiffrementSymetrique
{
  KV_CLASSE(TServiceChiffrementAsymSimule, TServiceInvocable)
  KV_INTERFACES(IServiceChiffrementAsymSecretChiffrementSymetrique)
  explicit TServiceChiffrementAsymSimule(TListeProxiesServicesInvocables* AListe);
  ~TServiceChiffrementAsymSimule() override;
  void DefinirProxies() override { RecenserInterface<IServiceChiffrementAsymSecretChiffrementSymetrique>(); }

  void DechiffrerBlocClient(std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret, const TBytes& AContenuChiffre,
                            const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                            TypeEmpreinteSha1& AEmpreinteSha1CertificatLu, TDateTime& ADateGenerationClesSym,
                            TypeTableauChiffreurs& AChiffreursSymetrique) override;
  TBytes ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATailleCles,
                                     std::int32_t ATailleIV, TDateTime ADateFinValidite) override;
  TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie, const TBytes& AContenuChiffreClient,
                            const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                            TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise) override;
  TBytes GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                                            TypeStrategieCertificatChiffrement AStrategie, TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise,
                                            TypeTableauChiffreurs& AChiffreursSymetrique, TBytes& ABlocClient, TBytes& ABlocSAV) override;
  // True when the block was enciphered under another key pair than the current one.
  bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle, TypeStrategieCertificatChiffrement AStrategie) override;
  bool EstDansUnContexteEmploye() override;
  void DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATailleCles,
                         std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreursSymetrique) override;

  // New blocks go under a fresh key pair.
  void NouveauCertificat();
  TypeEmpreinteSha1 EmpreinteCertificat() const;
  void SetContexteEmploye(bool AValeur) { FContexteEmploye = AValeur; }
  // Remote calls served so far.
  int Appels() const { return FAppels; }

private:
  struct TPaire;
  const TPaire& PaireDe(const TypeEmpreinteSha1& AEmpreinte) const;
  // The date and the keys a block holds, checked against the sizes asked.
  TBytes Ouvrir(const TPaire& APaire, std::span<const std::uint8_t> AChiffre, const TypeTableauTailleCles& ATailles,
                std::int32_t ATailleIV, double& ADate) const;
  TBytes OuvrirBlocClient(const TBytes& ABloc, const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinte,
                          double& ADate) const;
  TBytes Fermer(const TPaire& APaire, double ADate, const TBytes& ACles) const;
  TBytes BlocClientDe(const TBytes& ACles, double ADate);

  std::vector<std::unique_ptr<TPaire>> FPaires;  // the last is the current one
  std::unique_ptr<TPaire> FPaireSAV;
  bool FContexteEmploye = false;
  int FAppels = 0;
};
