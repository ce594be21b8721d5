// The formatter class list: which format reads a base file, decided from the file's
// first Word; which format writes files; the source object every formatter it creates
// receives; and the inspection of a file's header without loading it. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/database/net/FormatFichierBase.h"

// A concrete list fills the writer and the readers in Remplir; call Initialiser once built.
class TListeNetFormatterClass : public TObjetInterfacable, public virtual IListeNetFormatterClass
{
  KV_CLASSE(TListeNetFormatterClass, TObjetInterfacable)
  KV_INTERFACES(IListeNetFormatterClass)
  explicit TListeNetFormatterClass(TRef<IInterface> ASource) : TObjetInterfacable(true), FSource(std::move(ASource)) {}
  void Initialiser() { Remplir(FClasseEcriture, FClassesLecture); }

  TNetFormatterClass ClasseEcriture() override { return FClasseEcriture; }
  // The name handed to the readers is the file's extension.
  TNetFormatterClass ClassePourFichier(IFichierNetBase* AFichier) override;
  // The first reader recognising the stream's first Word (0 when it holds fewer than 2 bytes).
  TNetFormatterClass ClassePourFormateur(IFormatter* AFormateur, const std::string& ANom) override;
  // Opened for reading with sharing allowed and closed again in every case.
  std::int32_t InfosFichier(TypeStrategieCertificatChiffrement AStrategie, const std::string& AChemin,
                            TNetFormatterClass& AClasse, TypeVersion& AVersion, TypeProduitKovalin& AProduitAttendu,
                            TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) override;
  // A readable header whose version is empty or starts with 0 counts as invalid.
  std::int32_t InfosFormateur(TypeStrategieCertificatChiffrement AStrategie, IFormatter* AFormateur, const std::string& ANom,
                              TNetFormatterClass& AClasse, TypeVersion& AVersion, TypeProduitKovalin& AProduitAttendu,
                              TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) override;
  TRef<IInterface> Source() override { return FSource; }

protected:
  virtual void Remplir(TNetFormatterClass& AEcriture, std::vector<TNetFormatterClass>& ALecture) = 0;

private:
  TNetFormatterClass FClasseEcriture = nullptr;
  std::vector<TNetFormatterClass> FClassesLecture;
  TRef<IInterface> FSource;
};

// A list given its writer and readers ready-made.
class TListeNetFormatterClassFixe : public TListeNetFormatterClass
{
  KV_CLASSE(TListeNetFormatterClassFixe, TListeNetFormatterClass)
  TListeNetFormatterClassFixe(TRef<IInterface> ASource, TNetFormatterClass AEcriture, std::vector<TNetFormatterClass> ALecture)
      : TListeNetFormatterClass(std::move(ASource)), FEcriture(AEcriture), FLecture(std::move(ALecture))
  {
    Initialiser();
  }

protected:
  void Remplir(TNetFormatterClass& AEcriture, std::vector<TNetFormatterClass>& ALecture) override
  {
    AEcriture = FEcriture;
    ALecture = FLecture;
  }

private:
  TNetFormatterClass FEcriture;
  std::vector<TNetFormatterClass> FLecture;
};
