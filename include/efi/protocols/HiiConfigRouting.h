// HII Config Routing protocol: configuration strings routed to the drivers
// that own the variable stores, and conversions between strings and blocks.
#pragma once
#include "../Hii.h"

#define EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID \
  { 0x587E72D7, 0xCC50, 0x4F79, { 0x82, 0x09, 0xCA, 0x29, 0x1F, 0xC1, 0xA1, 0x0F } }

struct EFI_HII_CONFIG_ROUTING_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_HII_EXTRACT_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                   const CHAR16 *Request, EFI_STRING *Progress,
                                                   EFI_STRING *Results);
typedef EFI_STATUS(EFIAPI *EFI_HII_EXPORT_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                  EFI_STRING *Results);
typedef EFI_STATUS(EFIAPI *EFI_HII_ROUTE_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                 const CHAR16 *Configuration, EFI_STRING *Progress);
typedef EFI_STATUS(EFIAPI *EFI_HII_BLOCK_TO_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    const CHAR16 *ConfigRequest, const UINT8 *Block,
                                                    const UINTN BlockSize, EFI_STRING *Config,
                                                    EFI_STRING *Progress);
typedef EFI_STATUS(EFIAPI *EFI_HII_CONFIG_TO_BLOCK)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    const CHAR16 *ConfigResp, UINT8 *Block, UINTN *BlockSize,
                                                    EFI_STRING *Progress);
typedef EFI_STATUS(EFIAPI *EFI_HII_GET_ALT_CFG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                const CHAR16 *ConfigResp, const EFI_GUID *Guid,
                                                const CHAR16 *Name, const EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                const UINT16 *AltCfgId, EFI_STRING *AltCfgResp);

struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  EFI_HII_EXTRACT_CONFIG ExtractConfig;
  EFI_HII_EXPORT_CONFIG ExportConfig;
  EFI_HII_ROUTE_CONFIG RouteConfig;
  EFI_HII_BLOCK_TO_CONFIG BlockToConfig;
  EFI_HII_CONFIG_TO_BLOCK ConfigToBlock;
  EFI_HII_GET_ALT_CFG GetAltConfig;
};
