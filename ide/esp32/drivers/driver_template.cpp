/*
 * Builds the source text of a new driver from the dialog's options. The text has a tag header, a
 * class whose init stores the port and the decimal address, the register helpers the options ask
 * for, a sample user method and an @example block full of {{...}} placeholders, the same ones
 * RenderDriverExample replaces. Each helper is preceded by its @method, @param, @returns and @desc
 * lines. The lines are gathered in a list and joined at the end. CategoryName turns the dialog's
 * index into the key written after @category.
 */
#include "ide/esp32/drivers/driver_template.h"

#include <QByteArrayList>

#include <array>

#include "ide/shell/core/project/project_paths.h"

QString CategoryName(int32_t index) {
  // The index order is the dialog's; TDriverInfo's default index 6 picks "misc".
  static const std::array<const char*, 7> names{"pmu", "rtc", "sensor", "display", "radio", "audio", "misc"};
  // An index such as -1 or 7 gives "other", which is not a key of this array, so
  // CategoryDisplayName later shows it as "Otro".
  if (index < 0 || index >= static_cast<int32_t>(names.size())) return QStringLiteral("other");
  return QLatin1String(names[static_cast<size_t>(index)]);
}

QString DriverFileName(const QString& name) { return QStringLiteral("DRV_") + AsciiUpper(name) + QStringLiteral(".zrv"); }

QByteArray BuildNewDriverTemplate(const TDriverInfo& info, const QDate& today) {
  // The separators are plain comments to the parser. The header tags count because they come
  // before the "class " line, not because of these lines.
  const QByteArray separator = "// ==================================================";
  const QByteArray name = info.Name.toUtf8();
  // The address is written twice. addrText goes verbatim into @i2c_addr and into init's trailing
  // comment. init itself gets info.I2CAddress as a decimal number. For "0x3C" and 60 the line
  // reads "this.addr = 60  // 0x3C en decimal". Nothing here checks that the two agree.
  const QByteArray addrText = info.I2CAddrText.toUtf8();
  const QByteArray regParam = "    // @param reg int Dirección del registro";
  // @driver and @i2c_addr are the parser's required tags. Their values come only from Name and
  // I2CAddrText.
  QByteArrayList lines{
      separator,
      "// @driver " + name,
      "// @version " + info.Version.toUtf8(),
      "// @description " + info.Description.toUtf8(),
      "// @category " + CategoryName(info.CategoryIndex).toUtf8(),
      "// @chip " + info.Chip.toUtf8(),
      "// @i2c_addr " + addrText,
      "// @author " + info.Author.toUtf8(),
      "// @date " + today.toString(QStringLiteral("yyyy-MM-dd")).toUtf8(),
      separator,
      "",
      "use I2C",
      "",
      "class " + name,
      "",
      separator,
      "// Inicialización",
      separator,
      "",
      "    def init(i2c_port)",
      "        this.port = i2c_port",
      "        this.addr = " + QByteArray::number(info.I2CAddress) + "  // " + addrText + " en decimal",
      "",
      "        // Definir registros del dispositivo",
      "        // this.REG_CONFIG = 0x00",
      "        // this.REG_DATA = 0x01",
      "",
      "        println(\"[" + name + "] Driver iniciado en puerto \" + i2c_port.toString())",
      "    end",
      "",
      separator,
      "// Métodos de Bajo Nivel",
      separator,
      "",
  };
  // Each helper block opens with "@method NAME" and ends its tags right before "def NAME", so the
  // parser attaches the block to that def. The @desc line is what gets init, read, write, readWord
  // and setBit listed.
  if (info.IncludeRead) {
    lines << "    // @method read" << regParam << "    // @returns int Valor leído (0-255)"
          << "    // @desc Lee un byte de un registro"
          << "    def read(reg)"
          << "        var r = I2C.readReg(this.port, this.addr, reg)"
          << "        if (r == nil) then"
          << "            return 0"
          << "        end"
          << "        return r"
          << "    end"
          << "";
  }
  if (info.IncludeWrite) {
    lines << "    // @method write" << regParam << "    // @param val int Valor a escribir (0-255)"
          << "    // @returns void"
          << "    // @desc Escribe un byte en un registro"
          << "    def write(reg, val)"
          << "        I2C.writeReg(this.port, this.addr, reg, val)"
          << "    end"
          << "";
  }
  // readWord calls this.read twice, taking reg as the high byte and reg + 1 as the low byte. For
  // 0x12 and 0x34 it returns 0x12 * 256 + 0x34 = 4660.
  if (info.IncludeReadWord) {
    lines << "    // @method readWord" << regParam << "    // @returns int Valor de 16 bits"
          << "    // @desc Lee dos bytes (word) de un registro"
          << "    def readWord(reg)"
          << "        var high = this.read(reg)"
          << "        var low = this.read(reg + 1)"
          << "        return (high * 256) + low"
          << "    end"
          << "";
  }
  // The generated setBit doubles mask once per bit, so bit 3 gives 8. A true state ORs the mask
  // in. A false state XORs the mask only when the bit is already set, so a clear bit is never
  // turned on. It relies on read and write.
  if (info.IncludeSetBit) {
    lines << "    // @method setBit" << regParam << "    // @param bit int Número de bit (0-7)"
          << "    // @param state bool Estado del bit"
          << "    // @returns void"
          << "    // @desc Modifica un bit específico (Read-Modify-Write)"
          << "    def setBit(reg, bit, state)"
          << "        var val = this.read(reg)"
          << ""
          << "        // Crear máscara"
          << "        var mask = 1"
          << "        var i = 0"
          << "        while (i < bit)"
          << "            mask = mask * 2"
          << "            i = i + 1"
          << "        end"
          << ""
          << "        if (state) then"
          << "            val = val | mask   // Encender bit"
          << "        else"
          << "            if ((val & mask) != 0) then"
          << "                val = val ^ mask   // Apagar bit"
          << "            end"
          << "        end"
          << ""
          << "        this.write(reg, val)"
          << "    end"
          << "";
  }
  // The sample method reads register 0x00 through this.read. The lone "end" after it closes the
  // class.
  lines << separator << "// Métodos de Usuario" << separator << ""
        << "    // TODO: Añade aquí los métodos específicos del dispositivo"
        << ""
        << "    // @method ejemplo"
        << "    // @returns int"
        << "    // @desc Método de ejemplo - eliminar o modificar"
        << "    def ejemplo()"
        << "        var valor = this.read(0x00)"
        << "        println(\"[" + name + "] Valor: \" + valor.toString())"
        << "        return valor"
        << "    end"
        << ""
        << "end"
        << "";
  // The usage example is placed after the class, between @example and @endexample. Every line is a
  // comment, so the placeholders never reach the driver's code.
  lines << separator << "// @example"
        << "// use I2C"
        << "// import \"{{PATH}}\""
        << "//"
        << "// // Inicializar I2C"
        << "// I2C.init({{PORT}}, {{SDA}}, {{SCL}}, 100000)"
        << "//"
        << "// // Crear instancia del driver"
        << "// var {{INSTANCE}} = {{CLASS}}({{PORT}})"
        << "//"
        << "// // Usar el driver"
        << "// var valor = {{INSTANCE}}.ejemplo()"
        << "// @endexample" << separator;
  QByteArray text;
  // Every line gets CR LF, including the last separator, so the text ends with a line end.
  for (const QByteArray& line : lines) text += line + "\r\n";
  return text;
}
