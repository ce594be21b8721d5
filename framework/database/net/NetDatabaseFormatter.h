// The formatters of base files: TNetFormatter, the root (it answers the base-file
// operations with nothing), and TNetDatabaseFormatter, the base-file format (layout
// in FormatFichierBase.h). Every read check raises EExceptionLectureStream carrying a
// TErreur with its text; sizes read are checked against what remains of the stream
// before anything is sized or skipped from them.
#pragma once

#include <set>

#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/SqueletteNetFichier.h"

class TNetFormatter : public TBinaryFormatter, public virtual INetFormatter, public virtual INetTranslateurNomNetDonnee
{
  KV_CLASSE(TNetFormatter, TBinaryFormatter)
  KV_INTERFACES(INetFormatter, INetTranslateurNomNetDonnee)
  // Over the open network file of AFichier (its stream, not owned) with the file's context.
  TNetFormatter(TNetFormatterClass AClasse, IFichierNetBase* AFichier, TRef<IInterface> ASource);
  // Over the stream of AFormateur, with its encoding.
  TNetFormatter(TNetFormatterClass AClasse, IFormatter* AFormateur, TRef<IInterface> ASource);

  TRef<IResultat> LireEntete(TypeStrategieCertificatChiffrement) override { return {}; }
  bool DonneeSuivante() override { return false; }
  TRef<IResultat> LireNetDonnee(TCustomNetDonnee*& ADonnee) override
  {
    ADonnee = nullptr;
    return {};
  }
  bool CommandeSuivante() override { return false; }
  TRef<IResultat> LireCommande(TRef<TCommandeModification>& ACommande) override;
  void EcrireEntete(TypeStrategieCertificatChiffrement, TDateTime) override {}
  TRef<IResultat> EcrireNetDonnee(TCustomNetDonnee*) override { return {}; }
  void EcrireCommande(TCommandeModification*) override {}
  std::string TraduireNomNetDonnee(const std::string& ANom) override { return ANom; }
  // A command's class is written under its two-letter alias; an alias read gives its class.
  void WriteMetaInfo(IMetaInfo* AMetaInfo) override;
  TRef<IMetaInfo> ReadMetaInfo() override;

  TNetFormatterClass Classe() const { return FClasse; }
  IFichierNetBase* Fichier() const { return FFichier; }
  const TRef<IInterface>& Source() const { return FSource; }

protected:
  TNetFormatterClass FClasse;
  IFichierNetBase* FFichier = nullptr;
  TRef<IInterface> FSource;
};

// The class of the base-file format: signature 0, no expected product. A derived
// format derives from it and changes what it must (signature, product, name).
class TNetDatabaseFormatterClasse : public TNetFormatterClasse
{
public:
  static const TNetDatabaseFormatterClasse* Instance();
  const char* Nom() const override { return "TNetDatabaseFormatter"; }
  bool ReconnaitSignature(std::uint16_t ASignature, const std::string& ANom, IFormatter* AFormateur) const override;
  std::int32_t LireInfosEntete(IFormatter* AFormateur, TRef<IInterface> ASource, TypeStrategieCertificatChiffrement AStrategie,
                               TypeVersion& AVersion, TypeProduitKovalin& AProduitAttendu,
                               TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret) const override;
  bool GestionEnteteNetBase() const override { return true; }
  TNetFormatter* CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const override;
  TNetFormatter* CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const override;
};

class TNetDatabaseFormatter : public TNetFormatter, public virtual INetFormatterMonoFichier
{
  KV_CLASSE(TNetDatabaseFormatter, TNetFormatter)
  KV_INTERFACES(INetFormatterMonoFichier)
  using TNetFormatter::TNetFormatter;

  TRef<IResultat> LireEntete(TypeStrategieCertificatChiffrement AStrategie) override;
  // On a mismatch the stream is where it was. On the end of the "DATA" sections, the
  // count read must be the header's.
  bool DonneeSuivante() override;
  TRef<IResultat> LireNetDonnee(TCustomNetDonnee*& ADonnee) override;
  // Also true for a section cut short at the end of the file (a crash while
  // appending): LireCommande then reports it and gives no command. Other bytes after
  // the last command are damage.
  bool CommandeSuivante() override;
  TRef<IResultat> LireCommande(TRef<TCommandeModification>& ACommande) override;
  void EcrireEntete(TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite) override;
  TRef<IResultat> EcrireNetDonnee(TCustomNetDonnee* ADonnee) override;
  void EcrireCommande(TCommandeModification* ACommande) override;

  TRef<IResultat> LireEnteteFichier(TypeStrategieCertificatChiffrement AStrategie, TConstructeurSquelette* AConstructeur,
                                    bool AEnteteSeule) override;
  TRef<IResultat> LireNetDonneeFichier(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur) override;
  TRef<IResultat> LireCommandeFichier(TRef<TCommandeModification>& ACommande, TConstructeurSquelette* AConstructeur) override;
  TSqueletteNetFichier* ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) override;
  // Writes into ACible the elements of ASquelette (read from this formatter's stream)
  // whose kind is in AGenres (all for an empty set), leaving out the netdonnees named.
  void RecopierSquelette(TSqueletteNetFichier& ASquelette, IFormatter* ACible, const std::set<std::string>& AExclues,
                         const TypeGenresElementSquelette& AGenres);

  // The header alone, from position 0; the position is put back. 1, -1 or -5.
  std::int32_t LireInfosEnteteFormateur(TypeStrategieCertificatChiffrement AStrategie, TypeVersion& AVersion,
                                        TRef<IGestionSecretChiffrementSymetrique>& AGestionSecret);

  const TypeEnteteNetFichier& EnteteNetFichier() const { return FEnteteNetFichier; }
  const TypeEnteteNetBase& EnteteNetBase() const { return FEnteteNetBase; }
  TypeProduitKovalin ProduitEcrivain() const { return FProduitEcrivain; }
  TypeGenreApplicationKovalin TypeLogicielEcrivain() const { return FTypeLogicielEcrivain; }
  TypePaysDistribution PaysDistribution() const { return FPaysDistribution; }
  const TypeVersion& VersionBase() const { return FVersionBase; }
  TRef<IGestionSecretChiffrementSymetrique> GestionSecret() const { return FGestionSecret; }
  // Where the last command read began when it was cut short (its marker), else -1.
  std::int64_t DebutCommandeTronquee() const { return FDebutCommandeTronquee; }

private:
  [[noreturn]] void LeverLecture(const std::string& ATexte);
  // An Int32 size; negative or past the end of the stream raises ATexte.
  std::int64_t LireTaille(const std::string& ATexte);
  std::string NomFichier();
  void LireAncienBlocEcrivain();
  void VerifierVersion();
  void CreerGestionSecret(std::int32_t ASousVersion, const TBytes& ABloc1, const TBytes& ABloc2,
                          TypeStrategieCertificatChiffrement AStrategie, bool AAvecBase);
  // Writes an Int32 size, runs ACorps, then patches the size (also when ACorps raised).
  template <class F>
  void EcrireSection(F&& ACorps);

  TypeEnteteNetFichier FEnteteNetFichier;
  TypeEnteteNetBase FEnteteNetBase;
  TypeProduitKovalin FProduitEcrivain = PKV_NONASSIGNE;
  TypeGenreApplicationKovalin FTypeLogicielEcrivain = GAI_Indefini;
  TypePaysDistribution FPaysDistribution = FRANCE;
  TypeVersion FVersionBase;
  TRef<IGestionSecretChiffrementSymetrique> FGestionSecret;
  std::int32_t FNombreNetDonneesLues = 0;
  bool FCommandeTronquee = false;
  std::int64_t FDebutSection = -1;  // of the command CommandeSuivante found
  std::int64_t FDebutCommandeTronquee = -1;
};
