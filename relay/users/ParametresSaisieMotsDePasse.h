// The password-entry parameters of the user base: minimum length, character rules,
// maximum age and its policy, two-factor settings. Stored as the section "PSM" of the
// base parameters; files of older versions hold fewer fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/application/Version.h"
#include "framework/database/net/ParametresBase.h"
#include "relay/security/SecretAuthentification.h"

KV_ENUM(TypePolitiqueChangementMotDePassePerime, std::uint8_t, PCMPP_Aucune, PCMMP_SignalerSeulement, PCMMP_ForcerChangement)

struct TMethodesOptionsGenerationMotDePasse
{
  static std::uint32_t EnsembleEnCardinal(TypeOptionsGenerationMotDePasse AVal);
  static TypeOptionsGenerationMotDePasse CardinalEnEnsemble(std::uint32_t AVal);
};

class IParametresSaisieMotsDePasse : public virtual IInterface
{
public:
  KV_INTERFACE("{7A71F081-B671-494F-BE99-E793593E207A}")
  virtual std::int32_t GetTailleMinMotDePasse() = 0;
  virtual TypeOptionsGenerationMotDePasse GetOptionsGenerationMotDePasse() = 0;
  virtual std::int32_t GetDureeMaximumMotDePasse() = 0;
  virtual TypePolitiqueChangementMotDePassePerime GetPolitiqueChangementMotDePassePerime() = 0;
  virtual bool GetActiverEnvoiCodePINParSMS() = 0;
  virtual TypeModesGestionDoubleAuthentification GetModesDoubleAuthentification() = 0;
  virtual bool GetAutoriserReInitialisationCodePIN() = 0;
};

class IParametresSaisieMotsDePasseRW : public virtual IParametresSaisieMotsDePasse
{
public:
  KV_INTERFACE("{25086B3B-3738-4BEA-B388-29AC01D0BC83}")
  virtual void SetTailleMinMotDePasse(std::int32_t ATailleMinMotDePasse) = 0;
  virtual void SetOptionsGenerationMotDePasse(TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse) = 0;
  virtual void SetDureeMaximumMotDePasse(std::int32_t ADureeMaximumMotDePasse) = 0;
  virtual void SetPolitiqueChangementMotDePassePerime(TypePolitiqueChangementMotDePassePerime APolitique) = 0;
  virtual void SetActiverEnvoiCodePINParSMS(bool AActiverEnvoiCodePINParSMS) = 0;
  virtual void SetModesDoubleAuthentification(TypeModesGestionDoubleAuthentification AModesDoubleAuthentification) = 0;
  virtual void SetAutoriserReInitialisationCodePIN(bool AAutoriserReInitialisationCodePIN) = 0;
};

class _TParametresSaisieMotsDePasse : public TParametresBase, public virtual IParametresSaisieMotsDePasseRW
{
  KV_CLASSE(_TParametresSaisieMotsDePasse, TParametresBase)
  KV_INTERFACES(IParametresSaisieMotsDePasse, IParametresSaisieMotsDePasseRW)
  // Change numbers of the seven fields.
  enum : std::int32_t {
    cTailleMin = 1,
    cOptionsGeneration = 2,
    cDureeMaximum = 3,
    cPolitique = 4,
    cEnvoiPINParSMS = 5,
    cModesDoubleAuth = 6,
    cReInitCodePIN = 7,
  };

  _TParametresSaisieMotsDePasse() { Reinitialiser(); }

  std::int32_t GetTailleMinMotDePasse() override { return FTailleMinMotDePasse; }
  TypeOptionsGenerationMotDePasse GetOptionsGenerationMotDePasse() override { return FOptionsGenerationMotDePasse; }
  std::int32_t GetDureeMaximumMotDePasse() override { return FDureeMaximumMotDePasse; }
  TypePolitiqueChangementMotDePassePerime GetPolitiqueChangementMotDePassePerime() override { return FPolitique; }
  bool GetActiverEnvoiCodePINParSMS() override { return FActiverEnvoiCodePINParSMS; }
  TypeModesGestionDoubleAuthentification GetModesDoubleAuthentification() override { return FModesDoubleAuthentification; }
  bool GetAutoriserReInitialisationCodePIN() override { return FAutoriserReInitialisationCodePIN; }

  void SetTailleMinMotDePasse(std::int32_t AValeur) override;
  void SetOptionsGenerationMotDePasse(TypeOptionsGenerationMotDePasse AValeur) override;
  void SetDureeMaximumMotDePasse(std::int32_t AValeur) override;
  void SetPolitiqueChangementMotDePassePerime(TypePolitiqueChangementMotDePassePerime AValeur) override;
  void SetActiverEnvoiCodePINParSMS(bool AValeur) override;
  void SetModesDoubleAuthentification(TypeModesGestionDoubleAuthentification AValeur) override;
  void SetAutoriserReInitialisationCodePIN(bool AValeur) override;

  // The seven fields in order: int32, uint32 mask, int32, int32 ordinal, Boolean, uint32 mask, Boolean.
  void Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Change numbers 1 to 7; another number does nothing.
  void RejouerModification(std::int32_t ANumero, const TDictionnaireParametres& AParametres);
  void AppliquerModification(std::int32_t AOperation, const TDictionnaireParametres& AParametres) override
  {
    RejouerModification(AOperation, AParametres);
  }
  // The defaults; without change reports.
  void Reinitialiser();

  // Where a change is reported (its change number and its one named value): the base
  // that holds the block journals it. Not told while the block has no persistence.
  using TSignalement = std::function<void(std::int32_t ANumero, TRef<ICustomParametre> AValeur)>;
  void DefinirSignalement(TSignalement ASignalement) { FSignalement = std::move(ASignalement); }

protected:
  virtual void SignalerModification(std::int32_t ANumero, TRef<ICustomParametre> AValeur);

private:
  template <class T>
  bool Preparer(const T& AActuel, const T& ANouveau);

  std::int32_t FTailleMinMotDePasse = 10;
  TypeOptionsGenerationMotDePasse FOptionsGenerationMotDePasse;
  std::int32_t FDureeMaximumMotDePasse = 330;
  TypePolitiqueChangementMotDePassePerime FPolitique = PCMPP_Aucune;
  bool FActiverEnvoiCodePINParSMS = false;
  TypeModesGestionDoubleAuthentification FModesDoubleAuthentification;
  bool FAutoriserReInitialisationCodePIN = true;
  TSignalement FSignalement;
};

class TParametresSaisieMotsDePasse : public _TParametresSaisieMotsDePasse
{
  KV_CLASSE(TParametresSaisieMotsDePasse, _TParametresSaisieMotsDePasse)
};

// The section "PSM": its layout follows the stored version of the base being read;
// always written in the newest layout.
class TNetParametresSaisieMotsDePasse : public TNetParametresBase
{
public:
  static constexpr const char* cNom = "PSM";
  TNetParametresSaisieMotsDePasse(IInterface* ABase, _TParametresSaisieMotsDePasse* AParametres);
  void Lire(IFormatter* AFormateur) override;
  // The read by the stored version and the writer's version, after the signature.
  static void LireSelonVersion(_TParametresSaisieMotsDePasse& AParametres, IFormatter* AFormateur,
                               const TypeVersion& AVersionStockee, const TypeVersion& AVersionEcrivain);

private:
  IInterface* FBase;
};
