// Descriptions of service interfaces and the marshalling of one call.
//
// A service is described by its GUID, name and methods; a method by its parameters
// ("Result" first for a function), the layout of its call frame and the couplings
// between its parameters; a parameter by its modes and the serialiser of its type.
// During one call every parameter value lives in a container; the serialiser copies it
// between the caller's variables and the container and writes or reads it with a
// formatter. Frame offsets, sizes and the register mask follow the 64-bit layout that
// travels in the descriptions; C++ values are reached through the call record instead.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ContexteAppel.h"
#include "framework/core/ReponseDifferee.h"
#include "framework/core/Serialisation.h"
#include "framework/core/TypeInfo.h"

KV_ENUM(TypeModeParametre, std::uint8_t, mpEntrant, mpSortant, mpParReference, mpRegles32En64)
using TypeModesParametre = TEnsemble<TypeModeParametre>;

KV_RESOURCESTRING(InfoServiceInvocable_RS_SerialisateursIncompatibles,
                  "Les types sérialisateurs de paramètres sont incompatibles.")
KV_RESOURCESTRING(InfoServiceInvocable_RS_PasDeSerialisateur_S, "Le paramètre %s n'a pas de sérialisateur.")

// The values of one call: the address of each parameter's value, in the order of the
// method's parameters ("Result" first for a function). The values are C++ values of the
// declared types when the interface is declared in this program, otherwise the values
// held by the containers of its description's serialisers.
// A served call also carries its caller's context (none when the call is raised in this
// process), handed to the bodies that ask for it (KV_AVEC_CONTEXTE), and, when its answer
// may come later, what keeps it for a body that answers later (KV_REPONSE_DIFFEREE).
struct TAppel
{
  void* const* Adresses = nullptr;
  std::int32_t Nombre = 0;
  const TContexteAppel* Contexte = nullptr;
  IDifferementAppel* Differement = nullptr;
};

class ISerialisateurParametre;

// The value of one parameter during one call. Plain object, owned by whoever made it.
class TConteneurParametre
{
public:
  // The storage is made and its value constructed by ASerialisateur.
  TConteneurParametre(std::string ANom, ISerialisateurParametre* ASerialisateur);
  virtual ~TConteneurParametre();
  TConteneurParametre(const TConteneurParametre&) = delete;
  TConteneurParametre& operator=(const TConteneurParametre&) = delete;

  const std::string& Nom() const { return FNom; }
  void* AdresseValeur() const { return FValeur; }
  ISerialisateurParametre* Serialisateur() const { return FSerialisateur.get(); }
  // Back to the state of a new container for the next call: the value emptied (the
  // objects it holds freed when ALiberer) and rebuilt empty, the sub-containers too;
  // the couplings stay.
  virtual void Recycler(bool ALiberer);

  TConteneurParametre* GetSousConteneurs(std::int32_t AIndice) const;
  void SetSousConteneurs(std::int32_t AIndice, TConteneurParametre* AConteneur);  // takes ownership
  std::int32_t NombreSousConteneurs() const { return static_cast<std::int32_t>(FSousConteneurs.size()); }
  void SetNombreSousConteneurs(std::int32_t ANombre);
  // Detaches the sub-containers without freeing them.
  std::vector<TConteneurParametre*> RetirerSousConteneurs();

  TConteneurParametre* GetConteneursCouples(std::int32_t AIndice) const;
  std::int32_t NombreConteneursCouples() const { return static_cast<std::int32_t>(FCouples.size()); }
  void CouplerAvec(TConteneurParametre* AConteneur);
  // Another container reads this one during the call.
  bool EstObserve() const { return FObserve; }
  // Writing an in-only value straight from the caller's variable: the container shows
  // AValeur until RendreValeur (the same bytes are written, one copy fewer).
  void EmprunterValeur(void* AValeur) { FEmprunt = std::exchange(FValeur, AValeur); }
  void RendreValeur() { FValeur = std::exchange(FEmprunt, nullptr); }

private:
  static constexpr std::size_t kTailleInterne = 32;
  std::string FNom;
  TRef<ISerialisateurParametre> FSerialisateur;
  void* FValeur = nullptr;
  alignas(16) std::byte FInterne[kTailleInterne];  // small values live here, without allocation
  std::vector<TConteneurParametre*> FSousConteneurs;  // owned
  std::vector<TConteneurParametre*> FCouples;         // not owned
  bool FObserve = false;
  void* FEmprunt = nullptr;
};

// The contract of a parameter serialiser. The first thirteen operations are those that
// every serialiser answers in the travelling form; the last ones handle the C++ value.
class ISerialisateurParametre : public virtual IInterface
{
public:
  KV_INTERFACE("{BAC53061-D6D5-4963-857D-48129418906F}")
  virtual TConteneurParametre* CreerConteneur(const std::string& ANom) = 0;
  virtual void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer) = 0;
  virtual void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) = 0;
  virtual void ViderValeur(void* ADestination, bool ALiberer) = 0;
  virtual void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                            TypeClasseFormatSerialisation AFormat, bool AEnPlace) = 0;
  virtual void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                          bool AEnPlace) = 0;
  virtual std::int32_t GetTaille() = 0;
  virtual std::int32_t GetAlignement() = 0;
  virtual bool EstGere() = 0;
  virtual bool EstFlottant() = 0;
  virtual std::int32_t GetNombreEmplacements() = 0;
  virtual void Reserve() = 0;
  virtual bool EstCompatibleAvec(ISerialisateurParametre* AAutre) = 0;

  // Bytes and alignment of the C++ value held in a container.
  virtual std::size_t TailleValeur() = 0;
  virtual std::size_t AlignementValeur() = 0;
  // Constructs an empty value at AValeur / destroys it (owned objects are not freed).
  virtual void InitialiserValeur(void* AValeur) = 0;
  virtual void FinaliserValeur(void* AValeur) = 0;
  // The fewest bytes one value takes in the binary form (bounds counts read from data).
  virtual std::int64_t TailleMinimaleFlux(bool AEnPlace) = 0;
};

class TInfoParametreServiceInvocable;

// The parameters of a method or the fields of a record, owned.
class TypeListeInfoParametresServiceInvocable
{
public:
  TypeListeInfoParametresServiceInvocable() = default;
  ~TypeListeInfoParametresServiceInvocable() { Vider(); }
  TypeListeInfoParametresServiceInvocable(const TypeListeInfoParametresServiceInvocable&) = delete;
  TypeListeInfoParametresServiceInvocable& operator=(const TypeListeInfoParametresServiceInvocable&) = delete;

  std::int32_t CreerInfoParametres(std::int32_t ANombreParametres);
  void Vider();
  std::int32_t Nombre() const { return static_cast<std::int32_t>(FElements.size()); }
  TInfoParametreServiceInvocable* operator[](std::int32_t AIndice) const { return FElements.at(static_cast<std::size_t>(AIndice)); }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);

private:
  std::vector<TInfoParametreServiceInvocable*> FElements;
};

class TInfoParametreServiceInvocable : public TObjetInterfacable,
                                       public virtual IFSPourTrace,
                                       public virtual IFSSerialisationGeneriqueV1SousParametre,
                                       public virtual IFSSerialisationGeneriqueV1,
                                       public virtual IFSTout
{
  KV_CLASSE(TInfoParametreServiceInvocable, TObjetInterfacable)
  KV_INTERFACES(IFSPourTrace, IFSSerialisationGeneriqueV1SousParametre, IFSSerialisationGeneriqueV1, IFSTout)
  TInfoParametreServiceInvocable();

  const std::string& Nom() const { return FNom; }
  void SetNom(std::string ANom) { FNom = std::move(ANom); }
  std::int32_t Offset() const { return FOffset; }
  void SetOffset(std::int32_t AOffset) { FOffset = AOffset; }
  TypeModesParametre ModesAPriori() const { return FModesAPriori; }
  void SetModesAPriori(TypeModesParametre AModes) { FModesAPriori = AModes; }
  TypeModesParametre Modes() const { return FModes; }
  void SetModes(TypeModesParametre AModes) { FModes = AModes; }
  ISerialisateurParametre* Serialisateur() const { return FSerialisateur.get(); }
  // Raises when the new serialiser is not compatible with the one already set.
  void SetSerialisateur(ISerialisateurParametre* ASerialisateur);
  // Raw bytes or a string: a read writes the whole value without looking at what the
  // container held, so a record's field may be read and written where it lies.
  bool ValeurSimple() const { return FValeurSimple; }
  bool NePasLibererLaValeur() const { return FNePasLibererLaValeur; }
  void SetNePasLibererLaValeur(bool AValeur) { FNePasLibererLaValeur = AValeur; }
  bool PlusieursParametres() const { return FPlusieursParametres; }
  void SetPlusieursParametres(bool AValeur) { FPlusieursParametres = AValeur; }
  bool EstIndice() const { return FEstIndice; }
  void SetEstIndice(bool AValeur) { FEstIndice = AValeur; }
  // Record fields: where the field lies in the C++ value.
  std::size_t DecalageValeur() const { return FDecalageValeur; }
  void SetDecalageValeur(std::size_t ADecalage) { FDecalageValeur = ADecalage; }
  // Place of the parameter in its method's list, which is its place in a call record.
  std::int32_t Position() const { return FPosition; }
  void SetPosition(std::int32_t APosition) { FPosition = APosition; }

  TConteneurParametre* CreerConteneur();
  void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer);
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer);
  void ViderValeur(void* ADestination, bool ALiberer);
  void SerialiserValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                        bool AEnPlace);
  void DeserialiserValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                          TypeClasseFormatSerialisation AFormat, bool AEnPlace);
  // The address of the value in a call record, and storing it (called side).
  void* GetAdresseValeur(const TAppel& AAppel) const;
  void SetAdresseValeur(void** AAdresses, void* AAdresse) const;

  bool EstEntrantSortant() const;
  std::int32_t GetTaille() const;
  std::int32_t GetAlignement() const;
  bool EstGere() const;
  std::int32_t GetNombreEmplacements() const;
  bool EstFlottantParValeur() const;
  std::int32_t TailleEmpilee() const;
  bool TailleRegistre() const;
  bool Taille32Bits() const;
  bool RetourEnRegistre() const;

  // IFSTout, IFSSerialisationGeneriqueV1, IFSSerialisationGeneriqueV1SousParametre, IFSPourTrace
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserSousParametre(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserSousParametre(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}

private:
  ISerialisateurParametre& SerialisateurExige() const;
  void EcrireV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, std::int32_t AOffset);
  void LireV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  void AffecterSerialisateur(TRef<ISerialisateurParametre> ASerialisateur);

  std::string FNom;
  std::int32_t FOffset = 0;
  TypeModesParametre FModesAPriori;
  TypeModesParametre FModes;
  TRef<ISerialisateurParametre> FSerialisateur;
  bool FValeurSimple = false;
  bool FNePasLibererLaValeur = false;
  bool FPlusieursParametres = false;
  bool FEstIndice = false;
  std::size_t FDecalageValeur = 0;
  std::int32_t FPosition = 0;
};

struct TypeInfoCouplageParametresServiceInvocable
{
  std::vector<std::int32_t> CheminParamUtilisateur;
  std::vector<std::int32_t> CheminParamUtilise;

  void SerialiserTout(IFormatter* AFormateur);
  void DeserialiserTout(IFormatter* AFormateur);
  void SerialiserPourTrace(IFormatter* AFormateur);
  // Couples the container at CheminParamUtilisateur with the one at CheminParamUtilise.
  void CouplerConteneurs(const std::vector<TConteneurParametre*>& AConteneurs) const;
};
using TypeInfoCouplagesParametresServiceInvocable = std::vector<TypeInfoCouplageParametresServiceInvocable>;

class TJeuConteneurs;

class TInfoMethodeServiceInvocable : public TObjetInterfacable,
                                     public virtual IFSPourTrace,
                                     public virtual IFSSerialisationGeneriqueV1,
                                     public virtual IFSTout
{
  KV_CLASSE(TInfoMethodeServiceInvocable, TObjetInterfacable)
  KV_INTERFACES(IFSPourTrace, IFSSerialisationGeneriqueV1, IFSTout)
  TInfoMethodeServiceInvocable();
  ~TInfoMethodeServiceInvocable() override;

  const std::string& Nom() const { return FNom; }
  void SetNom(std::string ANom) { FNom = std::move(ANom); }
  std::int32_t TaillePile() const { return FTaillePile; }
  bool AvecValeurRetour() const { return FAvecValeurRetour; }
  void SetAvecValeurRetour(bool AValeur) { FAvecValeurRetour = AValeur; }
  std::int32_t AutorisationsSpeciales() const { return FAutorisationsSpeciales; }
  void SetAutorisationsSpeciales(std::int32_t AValeur) { FAutorisationsSpeciales = AValeur; }
  std::int32_t OffsetInterface() const { return FOffsetInterface; }
  std::uint8_t MasqueSse() const { return FMasqueSse; }
  // Changing the parameters or the couplings drops the containers kept between calls.
  TypeListeInfoParametresServiceInvocable& Parametres()
  {
    OublierJeux();
    return FParametres;
  }
  TypeInfoCouplagesParametresServiceInvocable& InfoCouplages()
  {
    OublierJeux();
    return FInfoCouplages;
  }

  std::int32_t NombreParametres() const { return FParametres.Nombre(); }
  TInfoParametreServiceInvocable* GetParametre(std::int32_t APosition) const { return FParametres[APosition]; }
  std::int32_t AjouterParametres(std::int32_t ANombre);
  bool ValeurRetourEnRegistre() const;
  // Effective modes, offsets, TaillePile and MasqueSse from the parameters.
  void CalculerDisposition();

  // The containers of one call, coupled (released by LibererConteneurs, last first).
  // Calls take theirs from TConteneursAppel, which keeps them between calls.
  std::vector<TConteneurParametre*> CreerConteneurs();
  void LibererConteneurs(std::vector<TConteneurParametre*>& AConteneurs, bool ALiberer);

  // Request and response blocks, caller's and callee's sides.
  void EcrireRequete(const TAppel& AAppel, const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                     TypeClasseFormatSerialisation AFormat);
  // Reads the request and fills AAdresses (one per parameter) with the containers' values.
  void LireRequete(const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                   TypeClasseFormatSerialisation AFormat, std::vector<void*>& AAdresses);
  void EcrireReponse(const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                     TypeClasseFormatSerialisation AFormat);
  void LireReponse(const TAppel& AAppel, const std::vector<TConteneurParametre*>& AConteneurs, IFormatter* AFormateur,
                   TypeClasseFormatSerialisation AFormat);

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}

private:
  friend class TConteneursAppel;
  void NumeroterParametres();
  TJeuConteneurs* PrendreJeu();
  void RendreJeu(TJeuConteneurs* AJeu, bool ALiberer);
  void DetruireJeu(TJeuConteneurs* AJeu);
  void OublierJeux();

  // Sets of containers given back by finished calls, ready for the next ones. A set is
  // taken out while a call uses it, so a call made from inside another (or beside it on
  // another thread) takes another set or makes one; beyond kJeuxGardes they are freed.
  static constexpr std::size_t kJeuxGardes = 4;
  std::array<std::atomic<TJeuConteneurs*>, kJeuxGardes> FJeux{};
  std::atomic<std::uint32_t> FGeneration{0};

  std::string FNom;
  std::int32_t FTaillePile = 0;
  bool FAvecValeurRetour = false;
  std::int32_t FAutorisationsSpeciales = 0;
  std::int32_t FOffsetInterface = 0;
  std::uint8_t FMasqueSse = 0;
  TypeListeInfoParametresServiceInvocable FParametres;
  TypeInfoCouplagesParametresServiceInvocable FInfoCouplages;
};

// The containers of one call, lent by the method and given back emptied when the call
// ends: the called side (ALiberer) frees the objects it read, the caller's side leaves
// them to the caller. What a call writes and reads is the same as with containers of
// its own; only their memory is reused.
class TConteneursAppel
{
public:
  TConteneursAppel(TInfoMethodeServiceInvocable* AMethode, bool ALiberer);
  ~TConteneursAppel();
  // The set goes with the move: the values stay where they are.
  TConteneursAppel(TConteneursAppel&& AAutre) noexcept;
  TConteneursAppel(const TConteneursAppel&) = delete;
  TConteneursAppel& operator=(const TConteneursAppel&) = delete;

  const std::vector<TConteneurParametre*>& Conteneurs() const { return *FConteneurs; }
  // Where LireRequete puts the addresses of the values (called side).
  std::vector<void*>& Adresses() const { return *FAdresses; }

private:
  TInfoMethodeServiceInvocable* FMethode;
  TJeuConteneurs* FJeu;
  const std::vector<TConteneurParametre*>* FConteneurs;
  std::vector<void*>* FAdresses;
  bool FLiberer;
};

class IInfoServiceInvocable : public virtual IInterface
{
public:
  KV_INTERFACE("{9CD0A60C-5742-45A3-9147-B151E1CAF5DB}")
  virtual TGUID GetGuid() = 0;
  virtual TInfoMethodeServiceInvocable* GetMethode(std::int32_t APosition) = 0;
  virtual TInfoMethodeServiceInvocable* TrouverMethode(const std::string& ANom) = 0;
  virtual std::int32_t NombreMethodes() = 0;
  virtual std::string GetNom() = 0;
  virtual std::int32_t GetAutorisationsSpeciales() = 0;
  virtual void SetAutorisationsSpeciales(std::int32_t AValeur) = 0;
  virtual bool SansSortie(bool AStrict) = 0;
};

class TInfoServiceInvocable : public TObjetInterfacable,
                              public virtual IInfoServiceInvocable,
                              public virtual IFSPourTrace,
                              public virtual IFSSerialisationGeneriqueV1,
                              public virtual IFSTout
{
  KV_CLASSE(TInfoServiceInvocable, TObjetInterfacable)
  KV_INTERFACES(IInfoServiceInvocable, IFSPourTrace, IFSSerialisationGeneriqueV1, IFSTout)
  TInfoServiceInvocable();
  ~TInfoServiceInvocable() override;

  void SetGuid(const TGUID& AGuid) { FGuidService = AGuid; }
  void SetNom(std::string ANom) { FNomService = std::move(ANom); }
  // Frees the descriptions beyond ANombre and creates empty ones up to it.
  void SetNombreMethodes(std::int32_t ANombre);

  // IInfoServiceInvocable
  TGUID GetGuid() override { return FGuidService; }
  TInfoMethodeServiceInvocable* GetMethode(std::int32_t APosition) override;
  TInfoMethodeServiceInvocable* TrouverMethode(const std::string& ANom) override;
  std::int32_t NombreMethodes() override { return static_cast<std::int32_t>(FMethodes.size()); }
  std::string GetNom() override { return FNomService; }
  std::int32_t GetAutorisationsSpeciales() override { return FAutorisationsSpeciales; }
  void SetAutorisationsSpeciales(std::int32_t AValeur) override { FAutorisationsSpeciales = AValeur; }
  bool SansSortie(bool AStrict) override;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}

private:
  std::int32_t LireNombreMethodes(IFormatter* AFormateur);

  TGUID FGuidService;
  std::vector<TInfoMethodeServiceInvocable*> FMethodes;  // owned
  std::string FNomService;
  std::int32_t FAutorisationsSpeciales = 0;
};

// Reads a count of items that take at least AOctetsMin bytes each from the formatter's
// stream and checks it against the bytes that remain ("Erreur de lecture du flux").
std::int32_t LireCompteVerifie(IFormatter* AFormateur, std::int64_t AOctetsMin);
[[noreturn]] void LeverErreurLectureFlux();
