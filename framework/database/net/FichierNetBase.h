// The base file of one networked base: it names, opens, creates, copies and deletes
// the file, reads it through the reader class the formatter class list chooses from
// its first bytes, saves the whole base through the writer class, appends modification
// commands at its end and flushes it.
//
// Saving never rewrites the open file in place: the image goes to a temporary file in
// the same folder, opened and locked in the base's open mode, flushed to the disk and
// renamed over the base file; that descriptor becomes the open file, so the lock never
// lapses and later commands append to the new file. A failed save leaves the old file
// whole, open and locked. A last command cut short (a crash while appending), which the
// read leaves out, is cut off by the next append: what follows it would be read as its
// end. Main-thread objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Progression.h"
#include "framework/database/net/FormatFichierBase.h"
#include "framework/database/net/I_InfosNetBase.h"
#include "framework/database/net/NetDonnee.h"

class TFichierReseau;
class TStream;

KV_RESOURCESTRING(FichierNetBase_RS_FichierInexistant_S, "Le fichier %s n'existe pas")
KV_RESOURCESTRING(FichierNetBase_RS_OuvertureImpossible_S, "Impossible d'ouvrir le fichier %s")
KV_RESOURCESTRING(FichierNetBase_RS_CreationImpossible_S, "Impossible de créer le fichier %s")
KV_RESOURCESTRING(FichierNetBase_RS_FichierOuvertInvalide, "Fichier ouvert invalide")
KV_RESOURCESTRING(FichierNetBase_RS_ReouvertureImpossible, "RéOuverture fichier impossible")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurLecture_S, "TNetFichier.Lire : Erreur de lecture %s")
KV_RESOURCESTRING(FichierNetBase_RS_FormatInconnu, "TNetFichier.Lire : Format de fichier inconnu")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurLectureDonnees, "Erreur de lecture donnees")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurLectureCommandes_S, "%s : Erreur de lecture")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurEcriture_S, "TNetFichier.Ecrire : Erreur sur écriture %s")
KV_RESOURCESTRING(FichierNetBase_RS_AucuneClasseEcriture, "TNetFichier.Ecrire : Aucune classe d'écriture trouvée")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurEcritureDonnee_S, "%s : Erreur d'écriture")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurEcritureCommandes_S,
                  "TNetFichier.EcrireCommandes : Erreur sur écriture commandes %s")
KV_RESOURCESTRING(FichierNetBase_RS_ErreurFlush, "Erreur Flush")
KV_RESOURCESTRING(FichierNetBase_RS_CopieImpossible_SS, "Impossible de copier le fichier %s en %s")

// How the base file is opened and what other openers may do meanwhile.
//   GOF_LectureSeule: read, others may read and write;
//   GOF_LectureEcriture: read and write, others may read only;
//   GOF_LectureEcritureExclusive: read and write, nobody else;
//   GOF_LectureSeuleExclusive (and GOF_Aucun): read, others may read only.
KV_ENUM(TypeModeOuvertureFichier, std::uint8_t, GOF_Aucun, GOF_LectureSeule, GOF_LectureEcriture,
        GOF_LectureEcritureExclusive, GOF_LectureSeuleExclusive)

// States of the base that its file reads or sets (the rest are the base's own).
enum : std::int32_t {
  EtatBaseLectureStream = 7,        // reading from a stream
  EtatBaseLectureStreamLocal = 8,   // ... of a local stream (with 7: not a published copy)
  EtatBaseCopieClient = 10,         // the base is a client's copy
};

// Bit of TypeCommandeSerialisee::Actions: the block goes to the file.
inline constexpr std::uint8_t ActionCommandeEcriture = 0x1;

// One modification command as the journal serialised it: a complete "CMD" section.
struct TypeCommandeSerialisee
{
  TBytes Flux;
  std::uint8_t Actions = 0;
};

// Told of the file's content as it changes, to send it in parts.
class IAbonneEnvoiPartiel : public virtual IInterface
{
public:
  KV_INTERFACE("{3A7D0E52-91C4-4B68-8F2E-6C05B1D4A937}")
  // Before a save: the content being replaced. Its exceptions are journaled, never passed on.
  virtual void ContenuPrecedent(TStream* AFlux) = 0;
  // After a save: the new content.
  virtual void NouveauContenu(TStream* AFlux) = 0;
  // Bytes appended at the end of the file.
  virtual void OctetsAjoutes(const TBytes& AOctets) = 0;
};

// Receives the file to send (its full path and a stream over its content).
class IEnvoyeurFichierNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{C1E4F9A0-6B27-4D3E-A58C-2F90B7D61E44}")
  virtual void Envoyer(const std::string& ANomComplet, TStream* AFlux) = 0;
};

// Turns the file's content into what is sent (for example a copy under a new secret block).
class ITransformateurFichierNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{8F5B2D16-E740-4C9A-9B31-0DA6E2C47F58}")
  virtual bool TransformationNecessaire() = 0;
  virtual void Transformer(TStream* ASource, TStream* ACible, std::int32_t AOption, TDateTime ADateLimite) = 0;
};

// What the base file and its formatters ask of the base they serve. The base object
// implements it (it owns the file: the file does not count its reference).
class IBaseFichierNet : public virtual IInfosNetBase
{
public:
  KV_INTERFACE("{E49C7A31-2B5D-4F80-9C16-73A0D5B8E2F9}")
  virtual TRef<IListeNetFormatterClass> ListeFormatterClass() = 0;
  virtual TRef<IContexteSerialisation> ContexteSerialisation() = 0;
  // The mode of the last open (the file reopens with it).
  virtual TypeModeOuvertureFichier ModeOuvertureFichier() = 0;
  // Reading from a stream that is not local (state 7 without state 8).
  virtual bool EstCopiePubliee() = 0;
  virtual void DefinirProduitAttendu(TypeProduitKovalin AProduit) = 0;
  // While reading, names read from the file go through ATraducteur (nullptr: no more).
  virtual void UtiliserTraducteurNoms(INetTranslateurNomNetDonnee* ATraducteur) = 0;
  // evt_FinLectureParametresBase.
  virtual void FinLectureParametres() = 0;
  virtual TypeVersion VersionBase() = 0;
  virtual TypeVersion VersionProgramme() = 0;
  virtual bool AccepteCommandesSurConversion() = 0;
  // A command replayed from the file, applied at once.
  virtual void ExecuterCommande(TCommandeModification* ACommande) = 0;

  // The writer fields of a file written now (from the personalisation).
  virtual void InfosEcrivain(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenre,
                             TypePaysDistribution& APays, TypeVersion& AVersion) = 0;
  virtual std::string IdentifiantBase() = 0;
  virtual void DefinirIdentifiantBase(const std::string& AIdentifiant) = 0;
  virtual std::uint32_t FlagsBase() = 0;
  virtual void DefinirFlagsBase(std::uint32_t AFlags) = 0;
  virtual void DefinirProduitEcrivain(TypeProduitKovalin AProduit) = 0;
  virtual void DefinirPaysDistribution(TypePaysDistribution APays) = 0;
  virtual TRef<IGestionSecretChiffrementSymetrique> GestionSecret() = 0;
  virtual void DefinirGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion) = 0;
  // The file's version applied to the base, checked (may renew the identifier).
  virtual void AppliquerVersion(const TypeVersion& AVersion, bool AVerifier) = 0;
  // The step run after the header when reading from a stream.
  virtual void ApresEnteteLu() = 0;
  // Raises "Impossible de rétrograder une base SAV en base Client" unless a client flag is set.
  virtual void VerifierEcritureBaseClient() = 0;
  // The netdonnee registered under the (translated) name, or nullptr.
  virtual TCustomNetDonnee* NetDonneeParNom(const std::string& ANom) = 0;
};

class IFichierNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}")
  virtual void SetExtension(const std::string& AExtension) = 0;
  virtual std::string GetExtension() = 0;
  virtual std::string GetNomComplet() = 0;
  // An empty name does nothing.
  virtual TRef<IResultat> SetNomFichier(const std::string& ANom, bool APrendreExtension) = 0;
  virtual bool EstOuvertValide() = 0;
  virtual bool Existe() = 0;
  // True when the file no longer exists.
  virtual bool Supprimer() = 0;
  virtual TFichierReseau* GetFichierReseau() = 0;
  // The file owns ANouveau from here on and hands back the previous one (the caller's now).
  virtual TFichierReseau* SetFichierReseau(TFichierReseau* ANouveau) = 0;
  virtual IBaseFichierNet* GetBase() = 0;
  virtual TRef<IResultat> VerifierCopie(const std::string& ANouveauNom) = 0;
  virtual TRef<IResultat> CopierVers(const std::string& ANouveauNom, bool ADepuisDisque) = 0;
  virtual void CopierDansFormateur(IFormatter* AFormateur, bool AInclure) = 0;
  virtual bool Envoyer(IEnvoyeurFichierNetBase* AEnvoyeur, ITransformateurFichierNetBase* ATransformateur,
                       std::int32_t AOption, TDateTime ADateLimite) = 0;
  virtual TRef<IResultat> Creer(TypeModeOuvertureFichier AMode) = 0;
  // AReessayer: a file held by another process is retried for a bounded time.
  virtual TRef<IResultat> Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer) = 0;
  virtual void Fermer() = 0;
  // Raises EExceptionEcritureFichierPhysique "Erreur Flush".
  virtual void Flush() = 0;
  virtual std::int64_t Taille() = 0;
  virtual bool FormatParticulier() = 0;
  virtual void Reouvrir(bool AAutorise) = 0;
  virtual std::int32_t SuivreNetDonnee(TCustomNetDonnee* ADonnee) = 0;
  virtual bool DonneesNonFlushees() = 0;
  virtual TRef<IResultat> EcrireCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes) = 0;
  // AClassesTables: the table class names read are added (may be nullptr).
  virtual void Lire(TRef<IResultat>& AResultat, TypeStrategieCertificatChiffrement AStrategie,
                    std::vector<std::string>* AClassesTables, IProgression* AProgression) = 0;
  // ACible: nullptr saves to the file itself.
  virtual void Ecrire(TRef<IResultat>& AResultat, IFormatter* ACible, TypeStrategieCertificatChiffrement AStrategie,
                      TDateTime ADateLimite, bool AInclure, bool ATransmettreAvant, bool ATransmettreApres,
                      IProgression* AProgression, bool AReessayer) = 0;
  virtual void LireParametres(IFormatter* AFormateur) = 0;
  virtual void EcrireParametres(IFormatter* AFormateur) = 0;
  virtual void PermuterNetDonnees(const std::string& ANom1, const std::string& ANom2) = 0;
  virtual TRef<IAbonneEnvoiPartiel> GetAbonneEnvoiPartiel() = 0;
  virtual void SetAbonneEnvoiPartiel(TRef<IAbonneEnvoiPartiel> AAbonne) = 0;
  // The tracked netdonnees, in writing order.
  virtual const std::vector<TCustomNetDonnee*>& NetDonneesSuivies() = 0;
};

class INetFormatter;
class TNetFormatter;

class TFichierNetBase : public TInterfacedObject, public virtual IFichierNetBase, public virtual INetEnvoiPartiel
{
  KV_CLASSE(TFichierNetBase, TInterfacedObject)
  KV_INTERFACES(IFichierNetBase, INetEnvoiPartiel)
  // ABase owns the file (not counted); AExtension with its dot.
  TFichierNetBase(IBaseFichierNet* ABase, std::string AExtension);
  ~TFichierNetBase() override;

  // INetEnvoiPartiel
  void SurActivationEnvoiPartiel() override;
  void SurDesactivationEnvoiPartiel() override;
  bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
  void SetEnvoiPartiel(bool AValeur) override;

  // IFichierNetBase
  void SetExtension(const std::string& AExtension) override;
  std::string GetExtension() override { return FExtension; }
  std::string GetNomComplet() override { return FNomComplet; }
  TRef<IResultat> SetNomFichier(const std::string& ANom, bool APrendreExtension) override;
  bool EstOuvertValide() override;
  bool Existe() override;
  bool Supprimer() override;
  TFichierReseau* GetFichierReseau() override { return FFichierReseau; }
  TFichierReseau* SetFichierReseau(TFichierReseau* ANouveau) override;
  IBaseFichierNet* GetBase() override { return FBase; }
  TRef<IResultat> VerifierCopie(const std::string& ANouveauNom) override;
  TRef<IResultat> CopierVers(const std::string& ANouveauNom, bool ADepuisDisque) override;
  void CopierDansFormateur(IFormatter* AFormateur, bool AInclure) override;
  bool Envoyer(IEnvoyeurFichierNetBase* AEnvoyeur, ITransformateurFichierNetBase* ATransformateur, std::int32_t AOption,
               TDateTime ADateLimite) override;
  TRef<IResultat> Creer(TypeModeOuvertureFichier AMode) override;
  TRef<IResultat> Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer) override;
  void Fermer() override;
  void Flush() override;
  std::int64_t Taille() override;
  bool FormatParticulier() override;
  void Reouvrir(bool AAutorise) override;
  std::int32_t SuivreNetDonnee(TCustomNetDonnee* ADonnee) override;
  bool DonneesNonFlushees() override { return FDonneesNonFlushees; }
  TRef<IResultat> EcrireCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes) override;
  void Lire(TRef<IResultat>& AResultat, TypeStrategieCertificatChiffrement AStrategie, std::vector<std::string>* AClassesTables,
            IProgression* AProgression) override;
  void Ecrire(TRef<IResultat>& AResultat, IFormatter* ACible, TypeStrategieCertificatChiffrement AStrategie,
              TDateTime ADateLimite, bool AInclure, bool ATransmettreAvant, bool ATransmettreApres, IProgression* AProgression,
              bool AReessayer) override;
  void LireParametres(IFormatter*) override {}
  void EcrireParametres(IFormatter*) override {}
  void PermuterNetDonnees(const std::string& ANom1, const std::string& ANom2) override;
  TRef<IAbonneEnvoiPartiel> GetAbonneEnvoiPartiel() override { return FAbonneEnvoiPartiel; }
  void SetAbonneEnvoiPartiel(TRef<IAbonneEnvoiPartiel> AAbonne) override { FAbonneEnvoiPartiel = std::move(AAbonne); }
  const std::vector<TCustomNetDonnee*>& NetDonneesSuivies() override { return FNetDonnees; }

protected:
  virtual TRef<IResultat> LireEnteteEtParametres(TypeStrategieCertificatChiffrement AStrategie);
  virtual TRef<IResultat> LireDonnees(std::vector<std::string>* AClassesTables, IProgression* AProgression);
  virtual TRef<IResultat> LireCommandes();
  virtual void EcrireEnteteEtParametres(TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite);
  virtual TRef<IResultat> EcrireDonnees(IProgression* AProgression);

  INetFormatter* Lecteur() const;
  INetFormatter* Ecrivain() const;

private:
  void EcrireUneFois(TRef<IResultat>& AResultat, IFormatter* ACible, TypeStrategieCertificatChiffrement AStrategie,
                     TDateTime ADateLimite, bool AInclure, bool ATransmettreAvant, bool ATransmettreApres,
                     IProgression* AProgression);
  // The image replaces the file: see the head of this file.
  void RemplacerContenu(TFichierReseau& AFichier, TMemoryStream& AImage);
  void OublierNetDonnee(TCustomNetDonnee* ADonnee);

  bool FEnvoiPartiel = false;
  std::string FExtension;
  std::string FNomComplet;
  std::vector<TCustomNetDonnee*> FNetDonnees;
  TNetFormatter* FFormateurLecture = nullptr;
  TNetFormatter* FFormateurEcriture = nullptr;
  TRef<IListeNetFormatterClass> FListe;
  bool FDonneesNonFlushees = false;
  TRef<IAbonneEnvoiPartiel> FAbonneEnvoiPartiel;
  IBaseFichierNet* FBase;
  TRef<IContexteSerialisation> FContexte;
  TFichierReseau* FFichierReseau = nullptr;
  // Where the open file's last command, cut short by a crash while appending, begins
  // (found by the last read), else -1: the next append goes there, not after it.
  std::int64_t FDebutCommandeTronquee = -1;
  // The deletion callbacks given to the netdonnees outlive nothing they point to.
  std::shared_ptr<TFichierNetBase*> FVivant;
};
