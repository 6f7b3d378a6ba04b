// USB I/O: one USB device (or interface) as the USB bus driver presents it.
// Only the descriptor and string members are typed; the others keep their
// places in the table as plain pointers.
#pragma once
#include "../SystemTable.h"

#define EFI_USB_IO_PROTOCOL_GUID \
  { 0x2B2F68D6, 0x0CD2, 0x44CF, { 0x8E, 0x8B, 0xBB, 0xA2, 0x0B, 0x1B, 0x5B, 0x75 } }

// USB descriptor types.
#define USB_DESC_TYPE_DEVICE 0x01
#define USB_DESC_TYPE_STRING 0x03
#define USB_DESC_TYPE_HID_REPORT 0x22

// Directions of a control transfer's data stage.
typedef enum { EfiUsbDataIn, EfiUsbDataOut, EfiUsbNoData } EFI_USB_DATA_DIRECTION;

// A transfer's result bits; 0 is success.
#define EFI_USB_NOERROR 0x00

#pragma pack(push, 1)
// The standard device descriptor, as the device sends it.
struct EFI_USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdUSB;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};

// The standard interface and endpoint descriptors.
struct EFI_USB_INTERFACE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 InterfaceNumber;
  UINT8 AlternateSetting;
  UINT8 NumEndpoints;
  UINT8 InterfaceClass;
  UINT8 InterfaceSubClass;
  UINT8 InterfaceProtocol;
  UINT8 Interface;
};
struct EFI_USB_ENDPOINT_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 EndpointAddress;  // bit 7: IN
  UINT8 Attributes;       // bits 0-1: 3 interrupt
  UINT16 MaxPacketSize;
  UINT8 Interval;
};

// The setup stage of a control transfer.
struct EFI_USB_DEVICE_REQUEST {
  UINT8 RequestType;
  UINT8 Request;
  UINT16 Value;
  UINT16 Index;
  UINT16 Length;
};

// A string descriptor: Length counts the two header bytes and the UTF-16
// characters that follow (not terminated).
struct EFI_USB_STRING_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  CHAR16 String[1];
};
#pragma pack(pop)

struct EFI_USB_IO_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_USB_IO_GET_DEVICE_DESCRIPTOR)(EFI_USB_IO_PROTOCOL *This,
                                                             EFI_USB_DEVICE_DESCRIPTOR *DeviceDescriptor);
// The string of StringId in language LangId, NUL-terminated, in a pool
// buffer that the caller frees. EFI_NOT_FOUND when the device has none.
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_GET_STRING_DESCRIPTOR)(EFI_USB_IO_PROTOCOL *This, UINT16 LangId,
                                                             UINT8 StringId, CHAR16 **String);
// The device's language ids; TableSize is in bytes. The table belongs to
// the protocol and is not freed.
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_GET_SUPPORTED_LANGUAGES)(EFI_USB_IO_PROTOCOL *This, UINT16 **LangIdTable,
                                                               UINT16 *TableSize);

// Timeout in milliseconds; *Status gets the EFI_USB_ transfer bits.
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_CONTROL_TRANSFER)(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_REQUEST *Request,
                                                        EFI_USB_DATA_DIRECTION Direction, UINT32 Timeout, VOID *Data,
                                                        UINTN DataLength, UINT32 *Status);
// Called by the bus with each report of an asynchronous interrupt transfer.
typedef EFI_STATUS(EFIAPI *EFI_ASYNC_USB_TRANSFER_CALLBACK)(VOID *Data, UINTN DataLength, VOID *Context, UINT32 Status);
// IsNewTransfer TRUE starts polling the endpoint every PollingInterval
// milliseconds; FALSE stops it.
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER)(EFI_USB_IO_PROTOCOL *This, UINT8 DeviceEndpoint,
                                                                BOOLEAN IsNewTransfer, UINTN PollingInterval,
                                                                UINTN DataLength,
                                                                EFI_ASYNC_USB_TRANSFER_CALLBACK InterruptCallBack,
                                                                VOID *Context);
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_GET_INTERFACE_DESCRIPTOR)(EFI_USB_IO_PROTOCOL *This,
                                                                EFI_USB_INTERFACE_DESCRIPTOR *InterfaceDescriptor);
typedef EFI_STATUS(EFIAPI *EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR)(EFI_USB_IO_PROTOCOL *This, UINT8 EndpointIndex,
                                                               EFI_USB_ENDPOINT_DESCRIPTOR *EndpointDescriptor);

struct EFI_USB_IO_PROTOCOL {
  EFI_USB_IO_CONTROL_TRANSFER UsbControlTransfer;
  VOID *UsbBulkTransfer;
  EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER UsbAsyncInterruptTransfer;
  VOID *UsbSyncInterruptTransfer;
  VOID *UsbIsochronousTransfer;
  VOID *UsbAsyncIsochronousTransfer;
  EFI_USB_IO_GET_DEVICE_DESCRIPTOR UsbGetDeviceDescriptor;
  VOID *UsbGetConfigDescriptor;
  EFI_USB_IO_GET_INTERFACE_DESCRIPTOR UsbGetInterfaceDescriptor;
  EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR UsbGetEndpointDescriptor;
  EFI_USB_IO_GET_STRING_DESCRIPTOR UsbGetStringDescriptor;
  EFI_USB_IO_GET_SUPPORTED_LANGUAGES UsbGetSupportedLanguages;
  VOID *UsbPortReset;
};
