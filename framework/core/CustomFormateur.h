// TCustomFormateur: what every encoding shares. It owns or borrows the stream,
// keeps the text encoding and the serialisation context, and implements once the
// operations that are the same in every encoding (objects by meta-information
// name, class references, values by type information, integer arrays) on top of
// the per-type operations that each encoding gives.
#pragma once

#include <memory>

#include "framework/core/Formatter.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"

KV_RESOURCESTRING(CustomFormateur_RS_EcritureTypeNonPrisEnCharge_SS, "%s.Write () ne sait pas écrire une donnée de type %s")
KV_RESOURCESTRING(CustomFormateur_RS_LectureTypeNonPrisEnCharge_SS, "%s.Read () ne sait pas lire une donnée de type %s")
KV_RESOURCESTRING(CustomFormateur_RS_ImbricationTropProfonde_D, "Plus de %d objets imbriqués les uns dans les autres")
KV_RESOURCESTRING(CustomFormateur_RS_ClasseInattendue_SS, "Objet de classe %s reçu à la place d'un objet de classe %s")
KV_RESOURCESTRING(MetaInfo_RS_MetaInfoIncomplete_S,
                  "Les méta-informations de nom \"%s\" sont incomplètes ou manquantes.")

class TCustomFormateur : public TObjetInterfacable, public virtual IFormatter
{
  KV_CLASSE(TCustomFormateur, TObjetInterfacable)
  KV_INTERFACES(IFormatter)
  // Without a stream, an in-memory stream is created and owned whatever ALibererFlux says.
  TCustomFormateur(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux);
  ~TCustomFormateur() override;

  TStream* GetStream() override { return FFlux; }
  TMethodesParametreesFormateur* GetMethodesParametrees() override { return FMethodesParametrees.get(); }
  const TEncoding* GetEncoding() override { return FEncodage; }
  void SetEncoding(const TEncoding* AEncoding) override { FEncodage = AEncoding; }
  TRef<IContexteSerialisation> GetContexte() override { return FContexte; }
  void SetContexte(IContexteSerialisation* AContexte) override { FContexte = AContexte; }
  const TContexteAppel* GetAppel() override { return FAppel; }
  void SetAppel(const TContexteAppel* AAppel) override { FAppel = AAppel; }

  // By type information.
  virtual void Write(const void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo);
  virtual void Read(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo);
  virtual void WriteMetaInfo(IMetaInfo* AMetaInfo);
  virtual TRef<IMetaInfo> ReadMetaInfo();

  void ReadStringInto(std::string& AValeur) override;
  void WriteClass(TClass AClasse) override;
  TClass ReadClass() override;
  void WriteIntegerArray(std::span<const std::int32_t> AValeur) override;
  std::vector<std::int32_t> ReadIntegerArray() override;
  void WriteCardinalArray(std::span<const std::uint32_t> AValeur) override;
  std::vector<std::uint32_t> ReadCardinalArray() override;
  void WriteInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) override;
  TRef<IInterface> ReadInterface(TypeClasseFormatSerialisation AFormat) override;
  void WriteObject(TObject* AObjet, TypeClasseFormatSerialisation AFormat) override;
  using IFormatter::ReadObject;
  TObject* ReadObject(TypeClasseFormatSerialisation AFormat, TClass AClasseAttendue) override;
  void AjusterCapacite(std::int64_t ATaille) override;

protected:
  // A count read from data, checked before anything is sized from it: negative is a
  // range error, more elements of AOctetsParElement bytes than remain is a read error.
  std::size_t VerifierCompte(std::int64_t ACompte, std::int64_t AOctetsParElement);
  // Creates the object that the meta-information read at the current position names;
  // one of a class not derived from AClasseAttendue (when given) is refused uncreated.
  TObject* CreerObjetLu(TClass AClasseAttendue = nullptr);
  void WriteSetParNom(const void* AValeur, PTypeInfo ATypeInfo);
  void ReadSetParNom(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo);

  TStream* FFlux;
  bool FLibererFlux;
  int FProfondeur = 0;  // objects being read inside one another
  const TEncoding* FEncodage;
  TRef<IContexteSerialisation> FContexte;
  const TContexteAppel* FAppel = nullptr;
  std::unique_ptr<TMethodesParametreesFormateur> FMethodesParametrees;
};

// Gives up an object returned by ReadObject: drops the reference it holds for the
// caller when it counts references, destroys it otherwise.
void LibererObjetLu(TObject* AObjet);

// Reads an object and checks that it is of class T (or derived); frees it otherwise
// and raises EInvalidCast. Returns nullptr for a nil object.
template <class T>
T* LireObjetDe(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObject* o = AFormateur.ReadObject(AFormat, T::ClasseStatique());
  if (!o) return nullptr;
  if (T* t = dynamic_cast<T*>(o)) return t;
  LibererObjetLu(o);
  throw EInvalidCast(RTLConsts_RS_SInvalidCast);
}
