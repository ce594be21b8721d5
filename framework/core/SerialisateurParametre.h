// Parameter serialisers, one per kind of value: raw bytes, floating point, tick counts,
// strings, objects, interfaces, records, dynamic, open and fixed-size arrays.
//
// A serialiser built from a C++ type (InfoServiceInvocableAuto) handles the C++ value
// of that type in its containers; one read from data has no C++ type and holds the
// common form of its kind (bytes, std::string, an object pointer, TRef<IInterface>,
// shared element blocks). Sizes, alignments and record offsets of the travelling form
// follow the 64-bit layout (string, interface, object and dynamic array 8, open array 16).
#pragma once

#include <cstdint>

#include "framework/core/InfoServiceInvocable.h"

// Turns parameter values into stream bytes and back, with one class for each kind of value behind
// the common ISerialisateurParametre interface. Each class keeps two measures apart: GetTaille and
// GetAlignement describe the travelling layout, TailleValeur and AlignementValeur the C++ memory.
// A value is initialised, then copied, read, written or emptied, and finalised at the end, while
// containers carry it between calls. Records and arrays delegate to the serialisers of their
// sub-parameters, so a call on the outer value goes down through its fields or elements.
// Serialiser and Deserialiser move the description of the serialiser itself, not a value.
KV_ENUM(TypeGenreConversionTickCountRel, std::uint8_t, gctTickCountAbsolu, gctRelatifAMaintenant)


class ISerialisateurParametreInterface : public virtual IInterface
{
public:
  KV_INTERFACE("{19FC36D6-8795-4997-961C-42103E004649}")
  virtual TGUID GetGuid() = 0;
};

// Gives access to the nested descriptions of a composite kind: a record exposes its fields, an
// array its element descriptor followed by its index. The pointer returned by the implementations
// here is the address of a member, so it is not to be freed and is valid only while the serialiser
// lives.
class ISerialisateurAvecSousParametres : public virtual IInterface
{
public:
  KV_INTERFACE("{1813DCA9-0DCF-4B26-9565-28A6EE57BDB8}")
  virtual TypeListeInfoParametresServiceInvocable* GetSousParametres() = 0;
};

// A serialiser that sends the C++ value another serialiser handles in another form (an
// article number as its ident): a description is checked against its interface as if it
// were that other serialiser.
class ISerialisateurValeurEquivalente : public virtual IInterface
{
public:
  KV_INTERFACE("{E3B75A29-6C14-4F8D-9B02-7D5A1C8E4F63}")
  virtual ISerialisateurParametre* SerialisateurEquivalent() = 0;
};

// Common base holding the answers that suit a plain 8-byte value in one slot: neither managed nor
// floating point, aligned on 8, with nothing to reserve. A derived kind overrides only what
// differs, so changing a default here also changes each kind that relies on it; the string and
// object serialisers, for instance, take their alignment from here.
class TSerialisateurParametre : public TObjetSerialisable,
                                public virtual ISerialisateurParametre,
                                public virtual IFSPourTrace
{
  KV_CLASSE(TSerialisateurParametre, TObjetSerialisable)
  KV_INTERFACES(ISerialisateurParametre, IFSPourTrace)
  // Always counts its references.
  explicit TSerialisateurParametre(TArgCompte);

  // Creation and release form a pair. Records and arrays override both, because their containers
  // also involve sub-parameters, so a container should go back to the serialiser that created it
  // and not to one of another kind.
  TConteneurParametre* CreerConteneur(const std::string& ANom) override;
  void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer) override;
  // Alignment in the travelling layout, which counts when the value is a record field.
  // AlignementValeur is the separate answer for the C++ value in memory, and the two may differ: a
  // raw serialiser returns FAlignement here but 8 there.
  std::int32_t GetAlignement() override { return 8; }
  // Tells whether the value holds something that needs explicit upkeep. Strings, interfaces and
  // dynamic arrays answer true, and a record works out its own answer. Object pointers keep this
  // false, since a raw pointer owns nothing by itself.
  bool EstGere() override { return false; }
  bool EstFlottant() override { return false; }
  // Number of slots the value takes as a parameter. The open array answers 2, because it travels
  // as a first-element pointer and a count.
  std::int32_t GetNombreEmplacements() override { return 1; }
  void Reserve() override {}
  bool EstCompatibleAvec(ISerialisateurParametre* AAutre) override;
  std::size_t AlignementValeur() override { return 8; }

  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // The trace form is for output only: reading it does nothing, takes nothing from the formatter
  // and leaves the serialiser unchanged.
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}
};

// Handles values that are plain bytes. Three sizes must be kept apart: the useful size is what
// goes to the stream, Taille is the room in the travelling layout, and TailleValeur is the room in
// C++ memory. Since the bytes own nothing, finalising has nothing to do.
class TSerialisateurParametreRaw : public TSerialisateurParametre, public virtual IFSSerialisationGeneriqueV1
{
  KV_CLASSE(TSerialisateurParametreRaw, TSerialisateurParametre)
  KV_INTERFACES(IFSSerialisationGeneriqueV1)
  explicit TSerialisateurParametreRaw(TArgCompte);
  // AAlignement -1: the useful size.
  TSerialisateurParametreRaw(std::int32_t ATailleUtile, std::int32_t AAlignement);
  // The C++ value takes ATailleValeur bytes; a Boolean reads any byte but 0 as true.
  void DefinirValeurCpp(std::size_t ATailleValeur, bool ABooleen);

  std::int32_t TailleUtile() const { return FTailleUtile; }
  std::int32_t Taille() const { return FTaille; }
  // Values may move as one block: what is written is exactly the C++ value.
  virtual bool EnBloc() const { return !FBooleen && static_cast<std::size_t>(FTailleUtile) == FTailleValeur; }

  // ALiberer is part of the signature shared by all kinds; it matters to those whose values can
  // own or point at something, and plain bytes have nothing to release.
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  // Must stay the mirror of LireValeur: same formatter form, same AEnPlace and same byte count. If
  // one side changes alone, the reader loses its place and the values that follow are misread too.
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return FTaille; }
  std::int32_t GetAlignement() override { return FAlignement; }
  std::size_t TailleValeur() override { return FTailleValeur; }
  std::size_t AlignementValeur() override { return 8; }
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void*) override {}
  // Least number of stream bytes one value can take. It is the useful size, not Taille: a value
  // with 3 useful bytes held in 4 counts for 3. The flag is ignored because raw bytes take the
  // same room either way.
  std::int64_t TailleMinimaleFlux(bool) override { return FTailleUtile; }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // A second form of the description, kept apart from Serialiser and Deserialiser. The two pairs
  // must not be crossed: what one writes is to be read back by its own counterpart.
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  void DefinirTailleUtile(std::int32_t ATailleUtile);
  // The bytes read; Booleans are normalised.
  void LireOctets(void* AValeur, IFormatter* AFormateur);

  // With the defaults, EnBloc compares 0 useful bytes with a C++ size of 1 and answers false, so a
  // serialiser whose sizes are not yet set does not offer block moves.
  std::int32_t FTailleUtile = 0;
  std::int32_t FTaille = 1;
  std::int32_t FAlignement = 1;
  // Stride of the value in C++ memory. EnBloc needs it equal to FTailleUtile: 4 and 4 allow one
  // block, while 3 and 4 do not, since the padding byte of each value would enter the stream and
  // shift the next one.
  std::size_t FTailleValeur = 1;
  // Rules out block moves even when the sizes match. A C++ bool must hold 0 or 1, so a byte such
  // as 255 read from data has to be normalised one value at a time by LireOctets.
  bool FBooleen = false;
};

// Stores and moves its bytes exactly as the raw kind does, block moves included. Only the
// EstFlottant answer differs, so that a caller can tell a floating-point value from an integer of
// the same size, as when choosing where an argument is passed.
class TSerialisateurParametreFlottant : public TSerialisateurParametreRaw
{
  KV_CLASSE(TSerialisateurParametreFlottant, TSerialisateurParametreRaw)
  using TSerialisateurParametreRaw::TSerialisateurParametreRaw;
  bool EstFlottant() override { return true; }
};

using TypeHorlogeMillisecondes = std::int64_t (*)();

// Moves a tick count that may be expressed relative to the present. A tick count is measured from
// the start of one machine, so its raw number means nothing on another; the two clocks give the
// conversion its reference points.
class TSerialisateurParametreTickCountRel : public TSerialisateurParametreRaw
{
  KV_CLASSE(TSerialisateurParametreTickCountRel, TSerialisateurParametreRaw)
  explicit TSerialisateurParametreTickCountRel(TArgCompte);
  TSerialisateurParametreTickCountRel(TypeGenreConversionTickCountRel AGenre, std::int64_t APrecision);
  // The machine's tick count and UTC milliseconds since 1601 (tests put a fixed clock).
  void DefinirHorloges(TypeHorlogeMillisecondes ATickCount, TypeHorlogeMillisecondes AUtc);

  // Values have to pass one by one through EcrireValeur and LireValeur. The inherited test would
  // accept 8 useful bytes for an 8-byte value, and an array moved as a block would then skip the
  // conversion.
  bool EnBloc() const override { return false; }
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  // Fixed at 8 whatever FTailleUtile says, because the stream holds the converted value and not
  // the raw bytes. Ten of them need at least 80 bytes.
  std::int64_t TailleMinimaleFlux(bool) override { return 8; }

  // Overridden along with its reader because the raw description knows only sizes. The kind of
  // conversion and the precision must reach the other side as well, or the same stream bytes would
  // be interpreted differently there.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  // The default is the absolute kind, so an instance made without an explicit kind does not ask
  // for a conversion relative to now.
  TypeGenreConversionTickCountRel FGenre = gctTickCountAbsolu;
  std::int64_t FPrecision = 0;
  // Function pointers have meaning only inside one process, so clocks cannot travel with the
  // description. Neither of the two has an initialiser here, unlike the other fields: each
  // constructor must set both before a value is read or written.
  TypeHorlogeMillisecondes FTickCount;
  TypeHorlogeMillisecondes FUtc;
};

// Handles strings, whose characters live outside the 8 bytes counted by the travelling layout.
// TailleValeur therefore differs in nature from GetTaille: it measures the C++ string object and
// may not be replaced by 8 when stepping through memory.
class TSerialisateurParametreString : public TSerialisateurParametre
{
  KV_CLASSE(TSerialisateurParametreString, TSerialisateurParametre)
  using TSerialisateurParametre::TSerialisateurParametre;
  TSerialisateurParametreString() : TSerialisateurParametre(TArgCompte{true}) {}

  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return 8; }
  bool EstGere() override { return true; }
  std::size_t TailleValeur() override;
  // Must run on raw storage before any copy or read, because assigning to a string that was never
  // constructed is undefined behaviour. FinaliserValeur ends that lifetime and is to be called
  // once for each initialisation.
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void* AValeur) override;
  // Even an empty string takes 4 bytes, whatever the flag says. This gives a usable bound on
  // counts: 1000 announced strings cannot fit in fewer than 4000 remaining bytes.
  std::int64_t TailleMinimaleFlux(bool) override { return 4; }
};

// Handles a pointer to an object, typed when built from a C++ class and a plain TObject pointer
// otherwise. Objet and Affecter hide that difference, so the other methods should go through them
// and not cast the value's address themselves.
class TSerialisateurParametreObject : public TSerialisateurParametre
{
  KV_CLASSE(TSerialisateurParametreObject, TSerialisateurParametre)
  explicit TSerialisateurParametreObject(TArgCompte);
  TSerialisateurParametreObject() : TSerialisateurParametreObject(TArgCompte{true}) {}
  // The C++ value is a pointer of the declared class (ATypeInfo of kind tkClass).
  explicit TSerialisateurParametreObject(PTypeInfo ATypeInfo);

  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  // Releasing the object is a choice made by the caller through ALiberer. FinaliserValeur does
  // nothing for this kind, so a value finalised without being emptied first leaves its object
  // alive.
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return 8; }
  std::size_t TailleValeur() override { return sizeof(void*); }
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void*) override {}
  // An object handled in place may take no bytes at all, so the bound is 0. Code that limits a
  // count by dividing the remaining bytes by this result must treat 0 separately; for values not
  // in place, 40 remaining bytes allow at most 10.
  std::int64_t TailleMinimaleFlux(bool AEnPlace) override { return AEnPlace ? 0 : 4; }

  // The object a value points at.
  TObject* Objet(const void* AValeur) const;

private:
  // Stores the pointer in the form the value really has. With multiple inheritance, a pointer to a
  // derived class and its TObject base can have different addresses, so copying the bits would not
  // be enough for a typed value.
  void Affecter(void* AValeur, TObject* AObjet) const;

  // Null when no C++ type was given; the value is then a plain object pointer. FClasse has the
  // same default, so code using either must allow for null.
  const TOperationsValeur* FOperations = nullptr;
  TClass FClasse = nullptr;
};

// Handles counted interface references. The value is a TRef, so copying, emptying and finalising
// must go through its operations to keep the reference count right; copying its bytes would leave
// two holders for one count.
class TSerialisateurParametreInterface : public TSerialisateurParametre, public virtual ISerialisateurParametreInterface
{
  KV_CLASSE(TSerialisateurParametreInterface, TSerialisateurParametre)
  KV_INTERFACES(ISerialisateurParametreInterface)
  explicit TSerialisateurParametreInterface(TArgCompte);
  explicit TSerialisateurParametreInterface(const TGUID& AGuid);
  // The C++ value is TRef<I> of the declared interface (ATypeInfo from TRef<I>).
  explicit TSerialisateurParametreInterface(PTypeInfo ATypeInfo);

  // Identifies the interface expected by the parameter. Affecter queries for this GUID when
  // storing, so the value ends up with a pointer to that interface and not simply the one it was
  // handed.
  TGUID GetGuid() override { return FGuid; }
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return 8; }
  bool EstGere() override { return true; }
  // Two interface parameters have the same class, size and alignment, so the general comparison
  // cannot tell them apart; the interface they declare has to be considered as well.
  bool EstCompatibleAvec(ISerialisateurParametre* AAutre) override;
  std::size_t TailleValeur() override { return sizeof(TRef<IInterface>); }
  void InitialiserValeur(void* AValeur) override;
  // Ends the lifetime of the TRef and so lets its reference go. Unlike the object kind, this
  // cannot be left empty without leaking the interface.
  void FinaliserValeur(void* AValeur) override;
  std::int64_t TailleMinimaleFlux(bool AEnPlace) override { return AEnPlace ? 0 : 4; }

  // The description includes more than the kind of value: without the GUID, the reader could not
  // know which interface to query for.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  // The interface a value holds, and storing one (queried for the parameter's GUID).
  IInterface* Interface(const void* AValeur) const;
  void Affecter(void* AValeur, IInterface* AInterface) const;

private:
  TGUID FGuid;
  const TOperationsValeur* FOperations = nullptr;
};

// Handles a record as a list of described fields, each with its own serialiser. Fields are added
// and described first, packing is decided next and offsets are calculated last; only then do the
// size getters have meaningful answers and values can be handled.
class TSerialisateurParametreRecord : public TSerialisateurParametre,
                                      public virtual IFSSerialisationGeneriqueV1,
                                      public virtual ISerialisateurAvecSousParametres
{
  KV_CLASSE(TSerialisateurParametreRecord, TSerialisateurParametre)
  KV_INTERFACES(IFSSerialisationGeneriqueV1, ISerialisateurAvecSousParametres)
  explicit TSerialisateurParametreRecord(TArgCompte);
  TSerialisateurParametreRecord() : TSerialisateurParametreRecord(TArgCompte{true}) {}

  std::int32_t AjouterChamps(std::int32_t ANombre);
  // There is no range check here: APosition must lie between 0 and NombreChamps() - 1.
  TInfoParametreServiceInvocable* GetChamp(std::int32_t APosition) const { return FInfoChamps[APosition]; }
  std::int32_t NombreChamps() const { return FInfoChamps.Nombre(); }
  bool Compacte() const { return FCompacte; }
  // Sets only the flag. The offsets and FTaille keep their earlier results until CalculerOffsets
  // runs again.
  void SetCompacte(bool ACompacte) { FCompacte = ACompacte; }
  // Field offsets and Taille by the travelling layout; without a C++ type (ATailleValeur 0)
  // the C++ layout of the fields' values too.
  void CalculerOffsets(std::size_t ATailleValeur = 0);
  // Decides Compacte from declared offsets and size measured in the travelling sizes.
  void DeterminerCompactage(std::int32_t ATailleDeclaree);

  // Returns the live list, not a copy. A change made through it affects the record at once but
  // does not refresh the stored sizes.
  TypeListeInfoParametresServiceInvocable* GetSousParametres() override { return &FInfoChamps; }
  TConteneurParametre* CreerConteneur(const std::string& ANom) override;
  void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer) override;
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return FTaille; }
  // Not the constant 8 of the base: a record's alignment depends on its fields and its packing,
  // and an enclosing record uses it to place this one.
  std::int32_t GetAlignement() override;
  bool EstGere() override;
  std::size_t TailleValeur() override { return FTailleValeur; }
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void* AValeur) override;
  // Depends on the fields, and AEnPlace matters because an object or interface field counts for 0
  // in place and 4 otherwise. A string and an object give 4 + 0 = 4 in place and 4 + 4 = 8
  // otherwise.
  std::int64_t TailleMinimaleFlux(bool AEnPlace) override;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  // Size in the travelling layout, stored by CalculerOffsets and returned as is by GetTaille.
  // FTailleValeur is its counterpart for C++ memory; both are 0 until calculated.
  std::int32_t FTaille = 0;
  // Removes alignment padding from the travelling layout. A one-byte field followed by a string
  // puts the string at offset 8 for a size of 16 when false, and at offset 1 for a size of 9 when
  // true.
  bool FCompacte = false;
  TypeListeInfoParametresServiceInvocable FInfoChamps;
  std::size_t FTailleValeur = 0;
};

// Arrays: the element descriptor ("Elements") and the element number ("Elements.@Indice"),
// which coupled serialisers read while elements are written.
class TSerialisateurParametreTableau : public TSerialisateurParametre,
                                       public virtual IFSSerialisationGeneriqueV1,
                                       public virtual ISerialisateurAvecSousParametres
{
  KV_CLASSE(TSerialisateurParametreTableau, TSerialisateurParametre)
  KV_INTERFACES(IFSSerialisationGeneriqueV1, ISerialisateurAvecSousParametres)
  explicit TSerialisateurParametreTableau(TArgCompte);

  // Must be called before values are handled: SerialisateurElements returns a reference, and
  // TailleElement and the element loops go through it without a null test of their own.
  void SetSerialisateurElements(ISerialisateurParametre* ASerialisateur);
  // Positions 0 and 1 of FSousParametres are fixed by these two accessors. The list must be filled
  // with the element descriptor first and the index second, and nothing may be inserted before
  // them.
  TInfoParametreServiceInvocable* Elements() const { return FSousParametres[0]; }
  TInfoParametreServiceInvocable* Indice() const { return FSousParametres[1]; }
  TypeListeInfoParametresServiceInvocable* GetSousParametres() override { return &FSousParametres; }

  TConteneurParametre* CreerConteneur(const std::string& ANom) override;
  void LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer) override;
  // Sets up the containers for the element and its index, and LibererSousConteneurs undoes it. The
  // two calls must balance on each path, including when writing or reading an element fails.
  void PreparerSousConteneurs(TConteneurParametre* AConteneur);
  void LibererSousConteneurs(TConteneurParametre* AConteneur);
  // Shared by the array kinds: each finds its first element and count in its own way, then hands
  // them over here. APremier must point at ANombre contiguous C++ elements, spaced by
  // TailleElement.
  void EcrireElements(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                      bool AEnPlace, void* APremier, std::size_t ANombre);
  void LireElements(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace, void* APremier, std::size_t ANombre);

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  ISerialisateurParametre& SerialisateurElements() const;
  // The step between elements in memory is the C++ size, not GetTaille. With raw elements of 3
  // useful bytes in a 4-byte C++ value, element 2 starts at byte 8, whereas stepping by 3 would
  // land inside element 1.
  std::size_t TailleElement() const { return SerialisateurElements().TailleValeur(); }
  // Checks a count read from data against the bytes left, before anything is allocated.
  void VerifierNombre(std::int64_t ANombre, IFormatter* AFormateur, bool AEnPlace);
  // Tells whether the elements can move in a single operation. Anything that must be seen one
  // element at a time, such as a Boolean to normalise or a tick count to convert, has to make this
  // false.
  bool EnBloc(TConteneurParametre* AConteneur) const;

  TypeListeInfoParametresServiceInvocable FSousParametres;
};

// Handles arrays whose length belongs to the value. The elements live outside it, in a std::vector
// when a type is given or in a shared block otherwise; Longueur, Element and Allouer hide which
// one, so the other methods need not know the storage.
class TSerialisateurParametreTableauDynamique : public TSerialisateurParametreTableau
{
  KV_CLASSE(TSerialisateurParametreTableauDynamique, TSerialisateurParametreTableau)
  explicit TSerialisateurParametreTableauDynamique(TArgCompte);
  TSerialisateurParametreTableauDynamique() : TSerialisateurParametreTableauDynamique(TArgCompte{true}) {}
  // The C++ value is the std::vector described by ATypeInfo.
  explicit TSerialisateurParametreTableauDynamique(PTypeInfo ATypeInfo);

  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  // Elements held in a shared block may still belong to another array, so emptying one value must
  // not release them unconditionally; ViderElements makes that distinction.
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return 8; }
  bool EstGere() override { return true; }
  std::size_t TailleValeur() override;
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void* AValeur) override;
  // An empty array still takes 4 bytes. An array of arrays is therefore bounded too: 25 inner
  // arrays need at least 100 bytes.
  std::int64_t TailleMinimaleFlux(bool) override { return 4; }

private:
  std::size_t Longueur(const void* AValeur) const;
  // AIndice must be below Longueur of the same value. The address no longer holds once Allouer has
  // replaced the elements.
  void* Element(void* AValeur, std::size_t AIndice) const;
  // A new array of ANombre empty elements.
  void Allouer(void* AValeur, std::size_t ANombre);
  // The array lets its elements go, releasing them with ALiberer when no other array holds them.
  void ViderElements(void* AValeur, bool ALiberer);
  // Typed arrays of objects: the element serialiser, else nullptr.
  TSerialisateurParametreObject* ElementsObjets() const;

  // Null means that no C++ type was given and that the value is a shared element block. Both forms
  // must be handled wherever the value is touched, since reading one as the other would
  // misinterpret its memory.
  PTypeInfo FTypeInfo = nullptr;
};

// Handles a view of elements stored elsewhere: a pointer and a count, 8 + 8 = 16 bytes in two
// slots. The view does not own the elements, so finalising it does nothing and their storage must
// outlive it.
class TSerialisateurParametreTableauOuvert : public TSerialisateurParametreTableau
{
  KV_CLASSE(TSerialisateurParametreTableauOuvert, TSerialisateurParametreTableau)
  explicit TSerialisateurParametreTableauOuvert(TArgCompte);
  TSerialisateurParametreTableauOuvert() : TSerialisateurParametreTableauOuvert(TArgCompte{true}) {}
  // The C++ value is a std::span reached through AOperations.
  explicit TSerialisateurParametreTableauOuvert(const TOperationsTableauOuvert* AOperations);

  // Overridden here while LibererConteneur is not: whatever this creates must remain releasable by
  // the version inherited from the general array.
  TConteneurParametre* CreerConteneur(const std::string& ANom) override;
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override { return 16; }
  std::int32_t GetNombreEmplacements() override { return 2; }
  std::size_t TailleValeur() override { return 16; }
  void InitialiserValeur(void* AValeur) override;
  void FinaliserValeur(void*) override {}
  std::int64_t TailleMinimaleFlux(bool) override { return 4; }

private:
  // Splits the value into first element and count, and Ecrire does the reverse. Methods should use
  // this pair, since the layout of a std::span is not set by the C++ standard; FOperations gives
  // access to it when the value is typed.
  void Lire(const void* AValeur, void*& APremier, std::size_t& ANombre) const;
  void Ecrire(void* AValeur, void* APremier, std::size_t ANombre) const;

  const TOperationsTableauOuvert* FOperations = nullptr;
};

// Handles arrays whose length belongs to the serialiser, so each value has the same number of
// elements. They lie inside the value itself, which is why sizes, alignment, initialisation and
// finalisation all depend on the element serialiser and cannot be constants.
class TSerialisateurParametreTableauTailleFixe : public TSerialisateurParametreTableau
{
  KV_CLASSE(TSerialisateurParametreTableauTailleFixe, TSerialisateurParametreTableau)
  explicit TSerialisateurParametreTableauTailleFixe(TArgCompte);
  explicit TSerialisateurParametreTableauTailleFixe(std::int32_t ANombreElements);

  std::int32_t NombreElements() const { return FNombreElements; }
  void CopierValeur(const void* ASource, void* ADestination, bool ALiberer) override;
  void ViderValeur(void* ADestination, bool ALiberer) override;
  void EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
  void LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                  bool AEnPlace) override;
  std::int32_t GetTaille() override;
  std::int32_t GetAlignement() override;
  std::size_t TailleValeur() override;
  void InitialiserValeur(void* AValeur) override;
  // The elements are part of the value, so each one that owns something, such as a string, must be
  // finalised with it; there is no separate block to do it later.
  void FinaliserValeur(void* AValeur) override;
  // Grows with the count and the element's own minimum. Three strings need at least 3 × 4 = 12
  // bytes, whereas three objects in place may need none.
  std::int64_t TailleMinimaleFlux(bool AEnPlace) override;

  // The element count has to be part of the description, since a reader cannot learn it from the
  // C++ value. The general array description has no such field, hence the overrides.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  // At the default of 0 the array has no elements; it must be set before sizes are asked for,
  // because an enclosing record stores the sizes it calculates.
  std::int32_t FNombreElements = 0;
};
