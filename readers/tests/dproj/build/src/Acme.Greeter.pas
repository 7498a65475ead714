unit Acme.Greeter;

interface

type
  TBox<T> = class
  private
    FValue: T;
  public
    constructor Create(const AValue: T);
    property Value: T read FValue;
  end;

function Greeting(const Name: string): string;

implementation

uses
  SysUtils;

constructor TBox<T>.Create(const AValue: T);
begin
  inherited Create;
  FValue := AValue;
end;

function Greeting(const Name: string): string;
begin
  Result := Format('Hello, %s', [Name]);
end;

end.
